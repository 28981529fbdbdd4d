/*
 * Builds a scrolling page of three cards and a lock line, and keeps them in step with the model.
 * Choices go one way: the picker emits a language, the model is told, and the change comes back
 * through refresh(), which writes it to the button, the explanation and an open picker. The
 * shortcuts have their own path, showShortcuts(), which replaces the key caps. The cards must be
 * built before either of these runs, as they create the widgets both write to.
 */
#include "TextProcessing/TranslationPage/TranslationView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"
#include "TextProcessing/TranslationPage/TranslationLanguageButton.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/OutlinedPanel.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SettingsLockLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A card of the page: the outlined panel with its content 18 from every edge, `spacing` apart.
QVBoxLayout *cardStack(OutlinedPanel &card, int spacing)
{
    // Made with the card as its parent, the layout is installed on it at once, so parentWidget()
    // of the layout gives the card back.
    auto *stack = new QVBoxLayout(&card);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(spacing);
    return stack;
}

QuilloTextLabel *cardTitle(const QString &key, const QString &symbol, QWidget *parent)
{
    // The label starts without a title; showLocalized fills it from the key through the setter it
    // is given.
    return showLocalized(new QuilloTextLabel(QString(), symbol, MainPageTypography::semibold17(),
                             MainPageTypography::systemFont(16, QFont::DemiBold), parent),
        key, &QuilloTextLabel::setTitle);
}

} // namespace

TranslationView::TranslationView(AppModel &model, QWidget *parent)
    : QScrollArea(parent), model(model)
{
    setObjectName(u"translation.page"_s);
    // The page keeps the language button's focus while a dictation disables it: screen readers
    // name it.
    showLocalized(
        static_cast<QWidget *>(this), u"translation.page.title"_s, &QWidget::setAccessibleName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    FocusedControlInView::keep(*this);
    viewport()->setBackgroundRole(QPalette::Window);

    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    // The widget that holds the column is the parent of the header, the cards and the lock line,
    // whichever widget makeMainPageColumn put the layout on.
    QWidget *holder = column->parentWidget();
    auto *header = new MainPageHeader(QString(), QString(), holder);
    showLocalized(header, u"translation.page.title"_s, &MainPageHeader::setTitle);
    showLocalized(header, u"translation.page.subtitle"_s, &MainPageHeader::setSubtitle);
    column->addWidget(header);
    // The three cards set the member pointers to the button, the labels and the shortcut stack,
    // which are null until then. They have to come before the first refresh() and showShortcuts()
    // below.
    column->addWidget(makeTargetCard(holder));
    column->addWidget(makeExplanationCard(holder));
    column->addWidget(makeShortcutCard(holder));
    busyLine = makeSettingsLockLine(u"translation.busy"_s, holder);
    busyLine->setObjectName(u"translation.busy"_s);
    column->addWidget(busyLine);
    column->addStretch();
    setWidget(page);

    // A new target language touches only what refresh() writes, and new shortcuts only the
    // shortcut card, so the key caps are not rebuilt for a language choice.
    connectPreferenceChange(
        model, &DictationPreferences::translationTargetLanguage, this, &TranslationView::refresh);
    connectPreferenceChange(
        model, &DictationPreferences::shortcuts, this, &TranslationView::showShortcuts);
    // The lock line, the button and the rows of an open picker all follow this one signal by way
    // of refresh().
    connect(&model, &AppModel::canChangeSettingsChanged, this, &TranslationView::refresh);
    // The language's names and the shortcuts' description are in the interface language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, [this] {
        refresh();
        showShortcuts();
    });
    // The explanation and the shortcut help were created with empty texts; these two calls give
    // them their first content.
    refresh();
    showShortcuts();
}

TranslationLanguagePicker *TranslationView::languagePicker() const
{
    // The pointer is guarded: it becomes null by itself when the picker is deleted after closing,
    // so nothing here has to reset it.
    return picker;
}

void TranslationView::openLanguagePicker()
{
    // One picker at a time. The button's state is checked as well because this method is public
    // and can be called without a click, which a disabled button would have swallowed.
    if (picker || !languageButton->isEnabled())
        return;
    // The card holding the button is the list's place on the accessibility bus.
    picker = new TranslationLanguagePicker(model.preferences().translationTargetLanguage,
        model.canChangeSettings(), languageButton->parentWidget());
    // The choice goes to the model only. The page shows it when the preference change calls
    // refresh(), so a choice the model does not take up leaves the button as it was.
    connect(picker, &TranslationLanguagePicker::languageChosen, this,
        [this](TranslationTargetLanguage language) {
            this->model.setTranslationTargetLanguage(language);
        });
    picker->showBeside(*languageButton);
}

void TranslationView::refresh()
{
    // The order matters around setEnabled. Qt takes the focus from a widget that gets disabled, so
    // it is parked before that, and a disabled widget cannot take the focus, so it is restored
    // only after the button is enabled again.
    const bool editable = model.canChangeSettings();
    if (!editable)
        parkedFocus.park(*languageButton);
    const TranslationTargetLanguage target = model.preferences().translationTargetLanguage;
    languageButton->setLanguage(target);
    // Screen readers get the localized name together with the native one; the explanation below
    // uses the localized name alone.
    languageButton->setAccessibleName(
        L10n::format(u"translation.target_label", {displayName(target)}));
    languageButton->setEnabled(editable);
    explanation->setText(L10n::format(u"translation.how_it_works.detail", {localizedName(target)}));
    busyLine->setVisible(!editable);
    if (editable)
        parkedFocus.restore();
    // Last, so that an open list keeps the focus it holds over the page's.
    if (picker) {
        // The mark is set from the model's value, so an open list also follows a choice made
        // elsewhere.
        picker->setChosen(target);
        picker->setLanguagesEnabled(editable);
    }
}

void TranslationView::showShortcuts()
{
    // Key caps take no focus: they are drawn anew.
    for (QWidget *caps : std::exchange(keyCaps, {}))
        retireWidget(*caps);
    // The list of caps is empty again at this point, which the positions computed below count on.
    const QList<GlobalShortcut> &shortcuts = model.preferences().shortcuts.translation;
    unassigned->setVisible(shortcuts.isEmpty());
    // The caps go between the "unassigned" text and the help line. With the heading at 0 and that
    // text at 1, first is 2, and three shortcuts land at 2, 3 and 4, pushing the help line down. A
    // hidden widget keeps its place in the layout, so the count is the same whether or not the
    // text shows.
    const int first = shortcutStack->indexOf(unassigned) + 1;
    for (const GlobalShortcut &shortcut : shortcuts) {
        auto *caps = new ShortcutKeyCaps(shortcut, shortcutStack->parentWidget());
        shortcutStack->insertWidget(first + int(keyCaps.size()), caps);
        keyCaps.append(caps);
    }
    // The description depends on two more settings of the model besides the shortcuts, and is
    // written even when no shortcut is assigned.
    shortcutHelp->setText(shortcutDescription(
        ShortcutAction::translation, model.pressAndHoldEnabled(), model.askAnythingEnabled()));
}

QWidget *TranslationView::makeTargetCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    QVBoxLayout *stack = cardStack(*card, 12);
    stack->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::semibold14(), false, card),
            u"translation.target"_s, &QLabel::setText));
    // The language given here is only a start, since refresh() sets it again. The false is the
    // chosen mark, which is meant for the picker's rows.
    languageButton = new TranslationLanguageButton(model.preferences().translationTargetLanguage,
        TranslationLanguageButton::Look::field, false, card);
    languageButton->setObjectName(u"translation.target"_s);
    connect(languageButton, &QAbstractButton::clicked, this, &TranslationView::openLanguagePicker);
    stack->addWidget(languageButton);
    return card;
}

QWidget *TranslationView::makeExplanationCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    QVBoxLayout *stack = cardStack(*card, 10);
    stack->addWidget(cardTitle(u"translation.how_it_works.title"_s, u"character.bubble"_s, card));
    // No key is bound here, unlike the card's title: the text contains the target language's name,
    // so refresh() has to compose it.
    explanation = makePageText(QString(), MainPageTypography::regular13(), true, card);
    stack->addWidget(explanation);
    return card;
}

QWidget *TranslationView::makeShortcutCard(QWidget *parent)
{
    auto *card = new OutlinedPanel(10, 0.08, parent);
    // Kept as a member because showShortcuts() inserts the caps into it later.
    shortcutStack = cardStack(*card, 14);
    auto *heading = new QHBoxLayout;
    heading->addWidget(cardTitle(u"shortcuts.translation.title"_s, u"keyboard"_s, card));
    heading->addStretch();
    auto *change = new QPushButton(card);
    change->setObjectName(u"translation.change-shortcut"_s);
    showLocalized(change, u"translation.change_shortcut"_s, &QAbstractButton::setText);
    // Signal to signal: the page only passes the request on and leaves opening the settings to its
    // owner.
    connect(change, &QPushButton::clicked, this, &TranslationView::shortcutSettingsRequested);
    heading->addWidget(change);
    shortcutStack->addLayout(heading);
    unassigned = showLocalized(makePageText(QString(), MainPageTypography::regular14(), true, card),
        u"shortcuts.unassigned"_s, &QLabel::setText);
    unassigned->setObjectName(u"translation.shortcut-unassigned"_s);
    // This text marks where the caps begin. If it were not in the stack, indexOf would give -1 and
    // the caps would start at 0, above the heading.
    shortcutStack->addWidget(unassigned);
    shortcutHelp = makePageText(QString(), MainPageTypography::regular13(), true, card);
    shortcutStack->addWidget(shortcutHelp);
    return card;
}

} // namespace Quillo
