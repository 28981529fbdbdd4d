#include "TextProcessing/TranslationPage/TranslationView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/L10n.h"
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"
#include "TextProcessing/TranslationPage/TranslationLanguageButton.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/OutlinedPanel.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A card of the page: the outlined panel with its content 18 from every edge, `spacing` apart.
QVBoxLayout *cardStack(OutlinedPanel &card, int spacing)
{
    auto *stack = new QVBoxLayout(&card);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(spacing);
    return stack;
}

QuilloTextLabel *cardTitle(const QString &key, const QString &symbol, QWidget *parent)
{
    return new QuilloTextLabel(L10n::string(key), symbol, MainPageTypography::semibold17(),
        MainPageTypography::systemFont(16, QFont::DemiBold), parent);
}

} // namespace

TranslationView::TranslationView(AppModel &model, QWidget *parent)
    : QScrollArea(parent), model(model)
{
    setObjectName(u"translation.page"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    viewport()->setBackgroundRole(QPalette::Window);
    connectPreferenceChange(
        model, &DictationPreferences::translationTargetLanguage, this, &TranslationView::refresh);
    connectPreferenceChange(
        model, &DictationPreferences::shortcuts, this, &TranslationView::refresh);
    for (const auto signal :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&model.dictationState(), signal, this, &TranslationView::refresh);
    refresh();
}

TranslationLanguagePicker *TranslationView::languagePicker() const
{
    return picker;
}

void TranslationView::openLanguagePicker()
{
    if (picker || !languageButton->isEnabled())
        return;
    picker = new TranslationLanguagePicker(
        model.preferences().translationTargetLanguage, model.canChangeSettings(), this);
    connect(picker, &TranslationLanguagePicker::languageChosen, this,
        [this](TranslationTargetLanguage language) {
            this->model.setTranslationTargetLanguage(language);
        });
    const QPoint below = languageButton->mapToGlobal(QPoint(0, languageButton->height() + 4));
    const int leading
        = isRightToLeft() ? below.x() + languageButton->width() - picker->width() : below.x();
    picker->move(leading, below.y());
    picker->show();
}

void TranslationView::refresh()
{
    if (picker)
        picker->setLanguagesEnabled(model.canChangeSettings());
    const int scrolled = verticalScrollBar()->value();
    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    QWidget *holder = column->parentWidget();
    column->addWidget(new MainPageHeader(L10n::string(u"translation.page.title"),
        L10n::string(u"translation.page.subtitle"), holder));
    column->addWidget(makeTargetCard(holder));
    column->addWidget(makeExplanationCard(holder));
    column->addWidget(makeShortcutCard(holder));
    if (!model.canChangeSettings()) {
        auto *busy = new QuilloTextLabel(L10n::string(u"translation.busy"), u"lock"_s,
            MainPageTypography::regular11(), MainPageTypography::systemFont(10), holder);
        busy->setObjectName(u"translation.busy"_s);
        setMainPageForeground(*busy, palette().color(QPalette::PlaceholderText));
        column->addWidget(busy);
    }
    column->addStretch();
    delete takeWidget();
    setWidget(page);
    verticalScrollBar()->setValue(scrolled);
}

QWidget *TranslationView::makeTargetCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    QVBoxLayout *stack = cardStack(*card, 12);
    stack->addWidget(makePageText(
        L10n::string(u"translation.target"), MainPageTypography::semibold14(), false, card));
    const TranslationTargetLanguage target = model.preferences().translationTargetLanguage;
    languageButton = new TranslationLanguageButton(
        target, TranslationLanguageButton::Look::field, false, card);
    languageButton->setObjectName(u"translation.target"_s);
    languageButton->setAccessibleName(
        L10n::format(u"translation.target_label", {displayName(target)}));
    languageButton->setEnabled(model.canChangeSettings());
    connect(languageButton, &QAbstractButton::clicked, this, &TranslationView::openLanguagePicker);
    stack->addWidget(languageButton);
    return card;
}

QWidget *TranslationView::makeExplanationCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    QVBoxLayout *stack = cardStack(*card, 10);
    stack->addWidget(cardTitle(u"translation.how_it_works.title"_s, u"character.bubble"_s, card));
    stack->addWidget(
        makePageText(L10n::format(u"translation.how_it_works.detail",
                         {localizedName(model.preferences().translationTargetLanguage)}),
            MainPageTypography::regular13(), true, card));
    return card;
}

QWidget *TranslationView::makeShortcutCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    QVBoxLayout *stack = cardStack(*card, 14);
    auto *heading = new QHBoxLayout;
    heading->addWidget(cardTitle(u"shortcuts.translation.title"_s, u"keyboard"_s, card));
    heading->addStretch();
    auto *change = new QPushButton(L10n::string(u"translation.change_shortcut"), card);
    change->setObjectName(u"translation.change-shortcut"_s);
    connect(change, &QPushButton::clicked, this, &TranslationView::shortcutSettingsRequested);
    heading->addWidget(change);
    stack->addLayout(heading);

    const QList<GlobalShortcut> &shortcuts = model.preferences().shortcuts.translation;
    if (shortcuts.isEmpty()) {
        auto *unassigned = makePageText(
            L10n::string(u"shortcuts.unassigned"), MainPageTypography::regular14(), true, card);
        unassigned->setObjectName(u"translation.shortcut-unassigned"_s);
        stack->addWidget(unassigned);
    }
    for (const GlobalShortcut &shortcut : shortcuts)
        stack->addWidget(new ShortcutKeyCaps(shortcut, card));
    stack->addWidget(makePageText(shortcutDescription(ShortcutAction::translation,
                                      model.pressAndHoldEnabled(), model.askAnythingEnabled()),
        MainPageTypography::regular13(), true, card));
    return card;
}

} // namespace Quillo
