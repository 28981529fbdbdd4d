#pragma once

#include "Views/PageBlocks/MainPageCard.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

namespace Quillo {

class QuilloTextLabel;
class VocabularyUsageMeterView;

// The vocabulary page's usage card: its title with the sync state (syncing, or the copy saved on
// this computer), the limits, and the terms and characters meters side by side.
class VocabularyUsageCard final : public MainPageCard
{
    Q_OBJECT

public:
    explicit VocabularyUsageCard(QWidget *parent = nullptr);

    void setContent(const PersonalVocabularyPageContent &content);

private:
    QWidget *syncing;
    QuilloTextLabel *offline;
    VocabularyUsageMeterView *termsMeter;
    VocabularyUsageMeterView *charactersMeter;
};

} // namespace Quillo
