/*
 * Lays out a card with a header, a line of detail text and two usage meters. The constructor
 * builds all the widgets once, both sync notices included. setContent then only switches the
 * notices' visibility and passes each meter its part of the content, so it can be called again for
 * every change. The constructor hides neither notice, so setContent has to run before the card is
 * shown, or both would appear.
 */
#include "Vocabulary/VocabularyPage/VocabularyUsageCard.h"

#include "Localization/L10n.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Vocabulary/VocabularyPage/VocabularyPageLabel.h"
#include "Vocabulary/VocabularyPage/VocabularyUsageMeterView.h"

#include <QLabel>

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

VocabularyUsageCard::VocabularyUsageCard(QWidget *parent)
    : MainPageCard(parent)
    , syncing(new QWidget(this))
    , offline(showLocalized(
          new QuilloTextLabel(QString(), u"icloud.slash"_s, MainPageTypography::regular11(),
              MainPageTypography::systemFont(12), this),
          u"vocabulary.offline_cache"_s, &QuilloTextLabel::setTitle))
    , termsMeter(new VocabularyUsageMeterView(this))
    , charactersMeter(new VocabularyUsageMeterView(this))
{
    setObjectName(u"vocabulary.usage"_s);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::semibold17(), false, this),
        u"vocabulary.usage.title"_s, &QLabel::setText));
    // The stretch takes up the spare width, which keeps the title at one end of the header and the
    // sync notices at the other.
    header->addStretch();
    // The row belongs to `syncing`, so hiding that one widget hides the indicator and its text
    // together.
    auto *syncingRow = new QHBoxLayout(syncing);
    syncingRow->setContentsMargins(0, 0, 0, 0);
    syncingRow->setSpacing(7);
    syncingRow->addWidget(new ActivityIndicator(12, syncing));
    syncingRow->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::regular11(), true, syncing),
        u"vocabulary.syncing"_s, &QLabel::setText));
    header->addWidget(syncing);
    offline->setObjectName(u"vocabulary.offline"_s);
    setMainPageForeground(*offline, mainPageWarningColor());
    header->addWidget(offline);
    stack->addLayout(header);
    stack->addWidget(showLocalized(
        makeVocabularyPageLabel(QString(), MainPageTypography::regular13(), true, this),
        u"vocabulary.limits.detail"_s, &QLabel::setText));
    auto *meters = new QHBoxLayout;
    meters->setSpacing(12);
    termsMeter->setObjectName(u"vocabulary.usage.terms"_s);
    charactersMeter->setObjectName(u"vocabulary.usage.characters"_s);
    // Equal stretch factors make the two meters share the width evenly, as far as their minimum
    // sizes allow.
    meters->addWidget(termsMeter, 1);
    meters->addWidget(charactersMeter, 1);
    stack->addLayout(meters);
}

void VocabularyUsageCard::setContent(const PersonalVocabularyPageContent &content)
{
    // The two tests exclude each other, so at most one notice shows, and any other state hides
    // both.
    syncing->setVisible(content.syncState == VocabularySyncState::syncing);
    offline->setVisible(content.syncState == VocabularySyncState::offlineCache);
    termsMeter->setMeter(content.termsMeter);
    charactersMeter->setMeter(content.charactersMeter);
}

} // namespace Quillo
