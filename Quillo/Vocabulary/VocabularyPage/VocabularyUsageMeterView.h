#pragma once

#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include <QWidget>

class QLabel;

namespace Quillo {

// One meter of the usage card: its label above a bar 4 high, a capsule track with a capsule
// fill as wide as the meter is full, brand blue below 90 % and orange from there.
class VocabularyUsageMeterView final : public QWidget
{
    Q_OBJECT

public:
    explicit VocabularyUsageMeterView(QWidget *parent = nullptr);

    void setMeter(const VocabularyUsageMeter &meter);
    const VocabularyUsageMeter &meter() const { return m_meter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *label;
    VocabularyUsageMeter m_meter;
};

} // namespace Quillo
