/*
 * Builds the shortcuts pane and keeps it in step with the model. The constructor lays out the
 * fixed parts; refresh() then turns the model's state into a ShortcutSettingsContent and applies
 * it to rows and entries, which are made on first need and updated from then on. User actions go
 * the other way: clicks and recorder signals call the model or change `adding`, and the screen
 * follows in a later refresh. Entries are matched to shortcuts by position and their handlers keep
 * that index for life, so entries are added and taken away at the end.
 */
#include "Shortcuts/ShortcutSettings/ShortcutSettingsView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"
#include "Shortcuts/ShortcutSettings/ShortcutSettingsContent.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The callers pass an empty text and set the translated one later with setTitle, so a change of
// language needs no new label.
QuilloTextLabel *smallLabel(const QString &text, const QString &symbol, QWidget *parent)
{
    return new QuilloTextLabel(
        text, symbol, MainPageTypography::regular11(), MainPageTypography::systemFont(10), parent);
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(
    AppModel &model, KeyEventTranslating &keys, QWidget *parent)
    : QWidget(parent)
    , model(model)
    , keys(keys)
    , column(new QVBoxLayout(this))
    , heading(new QuilloTextLabel(QString(), u"keyboard"_s, MainPageTypography::semibold16(),
          MainPageTypography::systemFont(15), this))
    , reset(new QPushButton(this))
    , rowList(new QVBoxLayout)
    , fnTiming(makePageText(QString(), MainPageTypography::regular11(), true, this))
    , escapeHint(smallLabel(QString(), u"escape"_s, this))
{
    setObjectName(u"settings.shortcuts"_s);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto *header = new QHBoxLayout;
    header->addWidget(heading, 1);
    reset->setObjectName(u"shortcuts.reset-all"_s);
    // The adding is dropped first, so that the refresh after the reset doesn't keep its recorder.
    // `this->` is needed because the constructor's parameter `model` hides the member inside the
    // lambda.
    connect(reset, &QPushButton::clicked, this, [this] {
        adding.reset();
        this->model.resetShortcuts();
    });
    header->addWidget(reset);
    column->addLayout(header);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    rowList->setSpacing(20);
    column->addLayout(rowList);
    column->addWidget(fnTiming);
    setMainPageForeground(*escapeHint, palette().color(QPalette::PlaceholderText));
    column->addWidget(escapeHint);

    connectPreferenceChange(
        model, &DictationPreferences::shortcuts, this, [this] { nextRefresh.schedule(); });
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this,
        [this] { nextRefresh.schedule(); });
    // The loop works because both signals have the same pointer type; one with another signature
    // needs a connect of its own.
    for (const auto signal :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&model.dictationState(), signal, this, [this] { nextRefresh.schedule(); });
    connect(
        &model, &AppModel::canChangeSettingsChanged, this, [this] { nextRefresh.schedule(); });
    // Translated texts are set in refresh() and the methods it calls, never while controls are
    // built, so one refresh is enough to change the language of the whole pane.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &ShortcutSettingsView::refresh);
    refresh();
}

void ShortcutSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // With no action left to add to, the refresh scheduled below takes the adding recorder away,
    // and the pane doesn't come back with a recorder nobody asked for.
    adding.reset();
    for (ShortcutRecorderButton *recorder : findChildren<ShortcutRecorderButton *>())
        recorder->stopRecording();
    // The global shortcuts resume even when a recorder went away while recording.
    model.setShortcutRecording(false);
    nextRefresh.schedule();
}

void ShortcutSettingsView::refresh()
{
    nextRefresh.refreshed();
    const ShortcutSettingsContent pane = ShortcutSettingsContent::make({
        .shortcuts = model.preferences().shortcuts,
        .askAnythingEnabled = model.askAnythingEnabled(),
        .pressAndHoldEnabled = model.pressAndHoldEnabled(),
        .canChangeSettings = model.canChangeSettings(),
        .signedIn = model.accountSession().status() == QuilloAccountStatus::signedIn,
        .adding = adding,
    });
    const bool editable = model.canChangeSettings();
    // Qt takes the focus off a widget that gets disabled, so it is parked before anything below
    // disables a control. It is given back at the end of a refresh that finds the settings
    // editable, once the controls are enabled again.
    if (!editable) {
        for (QAbstractButton *control : findChildren<QAbstractButton *>())
            parkedFocus.park(*control);
    }

    heading->setTitle(L10n::string(u"settings.shortcut.title"));
    reset->setText(L10n::string(u"shortcuts.reset_all"));
    reset->setEnabled(pane.resetEnabled);
    // A row whose action isn't available now is hidden rather than deleted, so the same controls
    // serve again when the action returns.
    for (auto &[action, controls] : rows) {
        const auto shows = [action = action](const ShortcutSettingsRow &row) {
            return row.action == action;
        };
        controls.box->setVisible(std::ranges::any_of(pane.rows, shows));
    }
    for (const ShortcutSettingsRow &row : pane.rows) {
        auto made = rows.find(row.action);
        if (made == rows.end()) {
            made = rows.emplace(row.action, makeRow(row.action)).first;
            rowList->addWidget(made->second.box);
        }
        // The header already ends in a divider, so the first row hides its own.
        made->second.separator->setVisible(row.action != pane.rows.first().action);
        showRow(made->second, row, editable);
        made->second.box->show();
    }
    fnTiming->setText(L10n::string(u"shortcuts.fn_timing"));
    escapeHint->setTitle(L10n::string(u"settings.shortcut.escape_hint"));
    // Comes after the loop over the rows, because it looks each one up with rows.at(), which
    // throws for an action without a row.
    placeInTabOrder(pane);

    if (editable)
        parkedFocus.restore();
}

ShortcutSettingsView::RowControls ShortcutSettingsView::makeRow(ShortcutAction action)
{
    auto *box = new QWidget(this);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    auto *separator = makeDivider(Qt::Horizontal, box);
    stack->addWidget(separator);

    auto *line = new QHBoxLayout;
    line->setSpacing(24);
    auto *about = new QVBoxLayout;
    about->setSpacing(8);
    auto *title = makePageText(QString(), MainPageTypography::semibold16(), false, box);
    auto *description = makePageText(QString(), MainPageTypography::regular13(), true, box);
    auto *comingSoon = makePageText(QString(), MainPageTypography::medium11(), true, box);
    auto *availability = makePageText(QString(), MainPageTypography::regular11(), true, box);
    availability->setObjectName(u"shortcuts.availability"_s);
    for (QLabel *text : {title, description, comingSoon, availability})
        about->addWidget(text);
    about->addStretch();
    line->addLayout(about, 1);

    auto *shortcuts = new QWidget(box);
    shortcuts->setObjectName(u"shortcuts."_s + rawValue(action));
    shortcuts->setFixedWidth(290);
    auto *list = new QVBoxLayout(shortcuts);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    auto *unassigned = makePageText(QString(), MainPageTypography::regular14(), true, shortcuts);
    unassigned->setObjectName(u"shortcuts.unassigned"_s);
    // The list starts as the unassigned text and the add button. showRow inserts the entries
    // before the text and the adding recorder right before the button.
    list->addWidget(unassigned);
    auto *add = new QPushButton(shortcuts);
    add->setObjectName(u"shortcuts.add"_s);
    connect(add, &QPushButton::clicked, this, [this, action] { startAdding(action); });
    list->addWidget(add, 0, Qt::AlignLeading);
    line->addWidget(shortcuts, 0, Qt::AlignTop);
    stack->addLayout(line);
    // The values must follow the order of RowControls' fields: `{}` is the empty list of entries
    // and `nullptr` the adding recorder, both filled by showRow.
    return {box, separator, title, description, comingSoon, availability, list, {}, unassigned,
        nullptr, add};
}

void ShortcutSettingsView::showRow(
    RowControls &controls, const ShortcutSettingsRow &row, bool editable)
{
    controls.title->setText(row.title);
    controls.description->setText(row.description);
    controls.comingSoon->setText(L10n::string(u"shortcuts.coming_soon"));
    controls.comingSoon->setVisible(row.comingSoon);
    controls.availability->setText(row.availability.value_or(QString()));
    controls.availability->setVisible(row.availability.has_value());
    if (row.availabilityIsWarning) {
        setMainPageForeground(*controls.availability, mainPageWarningColor());
    } else {
        setMainPagePaletteForeground(*controls.availability, QPalette::PlaceholderText);
    }

    // The widget around the shortcuts isn't kept in RowControls; it is found again as the add
    // button's parent, to be the parent of new recorders.
    QWidget *shortcuts = controls.add->parentWidget();
    // Surplus controls go from the end, whichever shortcut was removed, because each entry's
    // handlers hold a fixed index. If the first of three shortcuts is removed, the controls at
    // index 2 go, and those at 0 and 1 are given the former second and third shortcuts.
    while (controls.entries.size() > row.entries.size()) {
        const EntryControls gone = controls.entries.takeLast();
        // A recorder taken away while it records says so, as any end of a recording does.
        gone.recorder->stopRecording();
        retireWidget(*gone.box);
    }
    for (qsizetype index = 0; index < row.entries.size(); ++index) {
        if (index == controls.entries.size()) {
            controls.entries.append(makeEntry(row.action, index, shortcuts));
            // Entries fill the list from its start, so an entry's index is also its place in the
            // layout: a third one goes in at 2, ahead of the unassigned text.
            controls.list->insertWidget(int(index), controls.entries.last().box);
        }
        showEntry(controls.entries[index], row.entries[index], row.title, editable);
    }

    controls.unassigned->setText(L10n::string(u"shortcuts.unassigned"));
    controls.unassigned->setVisible(row.showsUnassigned);
    if (row.showsAddingRecorder && !controls.addingRecorder) {
        controls.addingRecorder = makeRecorder(row.action, std::nullopt, shortcuts);
        controls.addingRecorder->setObjectName(u"shortcut.recorder.adding"_s);
        controls.addingRecorder->setFixedHeight(52);
        // Looking up the button's place keeps the recorder directly above it, however many entries
        // come before.
        controls.list->insertWidget(controls.list->indexOf(controls.add), controls.addingRecorder);
    } else if (!row.showsAddingRecorder && controls.addingRecorder) {
        controls.addingRecorder->stopRecording();
        retireWidget(*controls.addingRecorder);
        // Cleared at once, so that placeInTabOrder passes over the old recorder and the next
        // adding makes a new one.
        controls.addingRecorder = nullptr;
    }
    // Nothing has been recorded here yet, so Fn alone is passed as the shortcut. The last argument
    // is true for this recorder and false for those of existing entries.
    if (controls.addingRecorder)
        controls.addingRecorder->configure(
            GlobalShortcut::functionAlone(), editable, row.title, true);
    controls.add->setText(L10n::string(u"shortcuts.add"));
    controls.add->setEnabled(row.addEnabled);
    // The add buttons of all rows carry the same text, so the action's title in front is what
    // tells them apart for a screen reader.
    controls.add->setAccessibleName(row.title + u": "_s + L10n::string(u"shortcuts.add"));
}

ShortcutSettingsView::EntryControls ShortcutSettingsView::makeEntry(
    ShortcutAction action, qsizetype index, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *recorderRow = new QHBoxLayout;
    recorderRow->setSpacing(6);
    ShortcutRecorderButton *recorder = makeRecorder(action, index, box);
    recorderRow->addWidget(recorder, 1);
    auto *remove = new QToolButton(box);
    remove->setObjectName(u"shortcuts.remove"_s);
    remove->setIcon(SymbolImage::icon(u"xmark"_s, palette().color(QPalette::WindowText),
        MainPageTypography::systemFont(13), locale()));
    remove->setAutoRaise(true);
    // The symbol's frame is 22 × 28; the button is as wide as the symbol and its border need.
    remove->setFixedHeight(28);
    remove->setMinimumWidth(22);
    // The handler leaves the controls alone: they change when the model reports its new shortcuts
    // and a refresh follows.
    connect(remove, &QToolButton::clicked, this,
        [this, action, index] { model.removeShortcut(action, index); });
    recorderRow->addWidget(remove);
    auto *warning = smallLabel(QString(), u"exclamationmark.triangle"_s, box);
    setMainPageForeground(*warning, mainPageWarningColor());
    auto *entryStack = new QVBoxLayout(box);
    entryStack->setContentsMargins(0, 0, 0, 0);
    entryStack->setSpacing(5);
    entryStack->addLayout(recorderRow);
    entryStack->addWidget(warning);
    return {box, recorder, remove, warning};
}

void ShortcutSettingsView::showEntry(EntryControls &controls, const ShortcutSettingsEntry &entry,
    const QString &actionTitle, bool editable)
{
    controls.recorder->setFixedHeight(entry.recorderHeight);
    controls.recorder->configure(entry.shortcut, editable, actionTitle, false);
    controls.remove->setVisible(entry.removable);
    controls.remove->setEnabled(editable);
    controls.remove->setAccessibleName(actionTitle + u": "_s + L10n::string(u"shortcuts.remove")
        + u" "_s + entry.shortcut.displayText());
    // The conflict's key doubles as the object name, so the name tells which warning is shown; it
    // is empty when there is none.
    controls.warning->setObjectName(entry.conflictKey.value_or(QString()));
    controls.warning->setTitle(entry.conflictKey ? L10n::string(*entry.conflictKey) : QString());
    controls.warning->setVisible(entry.conflictKey.has_value());
}

void ShortcutSettingsView::placeInTabOrder(const ShortcutSettingsContent &pane)
{
    // Controls made after the first content join the end of the window's chain: the chain is
    // laid again in the order on screen, from the reset button.
    QWidget *previous = reset;
    const auto follow = [&previous](QWidget *next) {
        // Each call puts `next` right after `previous`, which builds the chain link by link. For a
        // row with one entry it runs from the reset button to the recorder, its remove button, the
        // add button and then the next row.
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (const ShortcutSettingsRow &row : pane.rows) {
        const RowControls &controls = rows.at(row.action);
        for (const EntryControls &entry : controls.entries) {
            follow(entry.recorder);
            // Linked even when hidden, as for a lone dictation shortcut: Qt passes over hidden
            // widgets when tabbing.
            follow(entry.remove);
        }
        if (controls.addingRecorder)
            follow(controls.addingRecorder);
        follow(controls.add);
    }
}

// Only notes the action; the next refresh makes the recorder. That refresh also disables the add
// buttons of all rows, since a row's addEnabled requires that nothing is being added, so one
// adding runs at a time.
void ShortcutSettingsView::startAdding(ShortcutAction action)
{
    adding = action;
    nextRefresh.schedule();
}

// `index` is the place of the shortcut to record over, and none for the adding recorder. Both
// handlers keep it by value, so a recorder must stay at the place it was made for.
ShortcutRecorderButton *ShortcutSettingsView::makeRecorder(
    ShortcutAction action, std::optional<qsizetype> index, QWidget *parent)
{
    auto *recorder = new ShortcutRecorderButton(keys, parent);
    connect(
        recorder, &ShortcutRecorderButton::recordingChanged, this, [this, index](bool recording) {
            model.setShortcutRecording(recording);
            // The end of a recording, with or without a shortcut, also ends the adding. An
            // existing entry's recorder has an index and leaves `adding` as it is.
            if (!index && !recording) {
                adding.reset();
                nextRefresh.schedule();
            }
        });
    connect(recorder, &ShortcutRecorderButton::shortcutOffered, this,
        [this, recorder, action, index](const GlobalShortcut &shortcut) {
            // The model decides: the offer is accepted only when updateShortcut returns true, and
            // otherwise the recorder gets no answer from here.
            if (model.updateShortcut(shortcut, action, index))
                recorder->acceptOffer();
        });
    return recorder;
}

} // namespace Quillo
