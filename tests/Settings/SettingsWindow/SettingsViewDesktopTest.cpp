/*
 * Runs the settings window on the headless desktop over a model of fakes and checks what a user
 * meets there: panes, focus, scrolling, messages, permissions and the language popover. A typical
 * test calls showSettings(), which makes the coordinator on first use, then clicks through the
 * sidebar with select() and looks widgets up by object name. Queued events are processed after a
 * step before its result is read. Widget pointers belong to the open window and the shown pane, so
 * tests look them up again after a switch or reopening, or hold them in a QPointer to see whether
 * they survived.
 */
#include "Settings/SettingsWindow/SettingsView.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/ShownTexts.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Settings/SettingsBlocks/SettingsMessageLine.h"
#include "Settings/SettingsWindow/AudioPane.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/PermissionRow.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SettingsViewDesktopTest : public SettingsWindowFixture
{
protected:
    // Looks the scroll area up on each call, because a closed and reopened window has its own. It
    // needs an open window, so it must not be called between closeSettings() and the next
    // showSettings().
    QScrollArea *detail() const
    {
        return coordinator->settingsWindow().window()->findChild<SettingsView *>()->detail();
    }
    void select(SettingsCategory category)
    {
        // The buttons are named after the raw value of their category, so SettingsCategory::audio
        // clicks "settings.category.audio". A category without a sidebar button would give a null
        // pointer here.
        find<SidebarToolButton>(u"settings.category."_s + rawValue(category))->click();
        processPendingEvents();
    }
    void closeSettings()
    {
        // Goes through close(), as a user's click on the title bar would, and then lets the queued
        // events run, so that a following showSettings() starts from a finished close.
        coordinator->settingsWindow().window()->close();
        processPendingEvents();
    }
};

TEST_F(SettingsViewDesktopTest, TheSidebarListsFourPanesAndSwitchesBetweenThem)
{
    showSettings();
    const auto buttons
        = coordinator->settingsWindow().window()->findChildren<SidebarToolButton *>();
    QStringList names;
    for (const SidebarToolButton *button : buttons)
        names.append(button->objectName());
    // Compares order as well as names, so the test fails when a pane is added, dropped or moved in
    // the sidebar.
    EXPECT_EQ(names,
        QStringList({u"settings.category.general"_s, u"settings.category.shortcuts"_s,
            u"settings.category.audio"_s, u"settings.category.account"_s}));
    EXPECT_TRUE(find<SidebarToolButton>(u"settings.category.general"_s)->isSelected());

    select(SettingsCategory::audio);
    EXPECT_EQ(coordinator->settings().category(), SettingsCategory::audio);
    EXPECT_TRUE(find<SidebarToolButton>(u"settings.category.audio"_s)->isSelected());
    EXPECT_EQ(find<QLabel>(u"settings.title"_s)->text(), title(SettingsCategory::audio));
    // A null name makes findChild() match by type alone. This checks that the pane itself was put
    // in the window, not only its title.
    EXPECT_NE(find<AudioPane>({}), nullptr);
}

// Over the accessibility bus, as a screen reader reads it: every row of the sidebar is a page tab,
// the shown pane's selected and the others not, before and after a switch.
TEST_F(SettingsViewDesktopTest, ScreenReadersHearTheSidebarAsPageTabsWithTheShownOneSelected)
{
    showSettings();
    // Reads the tree once and then searches it in the order of sidebarCategories(), so rows[i]
    // belongs to sidebarCategories()[i]. If the tree can't be read the list stays empty, and the
    // size check below stops the test.
    const auto readRows = [] {
        QList<AccessibilityBusNode> rows;
        if (const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree()) {
            for (const SettingsCategory category : sidebarCategories()) {
                for (const AccessibilityBusNode *node : tree->all()) {
                    // The title over the shown pane is a label with the same text as its sidebar
                    // row, so labels are passed over. Otherwise "Audio" could match the heading
                    // instead of the row.
                    if (node->name == title(category) && node->roleName != u"label"_s) {
                        rows.append(*node);
                        break;
                    }
                }
            }
        }
        return rows;
    };
    for (const SettingsCategory shown : {SettingsCategory::general, SettingsCategory::audio}) {
        SCOPED_TRACE(rawValue(shown).toStdString());
        select(shown);
        const QList<AccessibilityBusNode> rows = readRows();
        // Must be an ASSERT: the loop indexes sidebarCategories() with positions of `rows`, which
        // only correspond when no row is missing.
        ASSERT_EQ(rows.size(), sidebarCategories().size());
        for (qsizetype index = 0; index < rows.size(); ++index) {
            const AccessibilityBusNode &row = rows[index];
            SCOPED_TRACE(row.name.toStdString());
            EXPECT_EQ(row.roleName, u"page tab"_s);
            EXPECT_TRUE(row.has(AccessibilityBusState::selectable));
            EXPECT_EQ(
                row.has(AccessibilityBusState::selected), sidebarCategories()[index] == shown);
            // The shown pane is to be told by the selected state alone, so a row that also reports
            // itself as checked fails.
            EXPECT_FALSE(row.has(AccessibilityBusState::checked));
        }
    }
}

// A change of the interface language writes every text of the pane shown anew on its controls:
// the control the user is on keeps the focus and the pane its scroll position. The window is
// opened at the microphone row, so a pane made anew would put the focus there.
TEST_F(SettingsViewDesktopTest, ALanguageChangeKeepsTheFocusedControlAndTheScrollPosition)
{
    // For each pane, the object name of a control to focus and the key of a text that has to
    // appear in the pane in the new language.
    const struct
    {
        SettingsCategory category;
        QString control;
        QString titleKey;
    } cases[] {
        {SettingsCategory::general, u"settings.interface-language.picker"_s,
            u"permission.microphone.title"_s},
        {SettingsCategory::shortcuts, u"shortcuts.add"_s, u"settings.shortcut.title"_s},
        {SettingsCategory::audio, u"settings.audio-cues"_s, u"settings.audio_cues.title"_s},
        {SettingsCategory::account, u"settings.history.retention"_s, u"history.retention.title"_s},
    };
    makeCoordinator();
    for (const auto &[category, control, titleKey] : cases) {
        SCOPED_TRACE(rawValue(category).toStdString());
        // The round before left the language at German. Without this reset, `english` would hold
        // the German text and the ASSERT_NE after the change would fail from the second round on.
        model->setInterfaceLanguage(InterfaceLanguage::english);
        QWidget &window = showSettings(SettingsDestination::microphone);
        window.resize(720, 400);
        // QApplication::focusWidget() is null while none of the program's windows is active, so
        // the focus checks below need an active window first.
        ASSERT_TRUE(activateAndWait(window));
        select(category);
        // The QPointer turns null when the control is destroyed. That is how the check after the
        // language change tells a control that was kept from a new one of the same name.
        const QPointer<QWidget> focused = find<QWidget>(control);
        ASSERT_TRUE(focused);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        QScrollBar *scroll = detail()->verticalScrollBar();
        // Halfway leaves room for texts of another length: with a maximum of 300 the offset is
        // 150, which the bar can keep unless the German pane's maximum falls below 150. The value
        // is read back because the bar limits what it is given.
        scroll->setValue(scroll->maximum() / 2);
        const int offset = scroll->value();
        const QString english = L10n::string(titleKey);

        model->setInterfaceLanguage(InterfaceLanguage::german);
        processPendingEvents();
        // Shows that the language did change and that this key differs in German. Otherwise the
        // text checks below would also pass on a pane that never changed.
        ASSERT_NE(L10n::string(titleKey), english);
        ASSERT_TRUE(focused) << "the control is kept";
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(detail()->verticalScrollBar()->value(), offset);
        EXPECT_EQ(find<QLabel>(u"settings.title"_s)->text(), title(category));
        EXPECT_EQ(find<SidebarToolButton>(u"settings.category."_s + rawValue(category))->text(),
            title(category));
        // The texts sit in two kinds of label with different accessors, text() and title(), so
        // both are gathered before looking for the translated one.
        QStringList shown;
        for (const QLabel *label : detail()->widget()->findChildren<QLabel *>())
            shown.append(label->text());
        for (const QuilloTextLabel *label : detail()->widget()->findChildren<QuilloTextLabel *>())
            shown.append(label->title());
        EXPECT_TRUE(shown.contains(L10n::string(titleKey))) << shown.join(u" | "_s).toStdString();

        // Every text reads as in the pane made anew in the new language.
        QStringList followed = shownTexts(*detail()->widget());
        // Going to another pane and back makes the pane anew, which gives the reference to compare
        // with. General takes its detour through audio, the other panes through general.
        select(category == SettingsCategory::general ? SettingsCategory::audio
                                                     : SettingsCategory::general);
        select(category);
        QStringList made = shownTexts(*detail()->widget());
        // Sorting leaves the order of the widgets out of the comparison but still counts
        // duplicates. Joining the texts into one string prints both whole lists on a failure.
        followed.sort();
        made.sort();
        EXPECT_EQ(followed.join(u" | "_s).toStdString(), made.join(u" | "_s).toStdString());
        // The next round has to open the window again at the microphone row, so this one is closed
        // while the coordinator and the model live on.
        closeSettings();
    }
}

TEST_F(SettingsViewDesktopTest, TheMicrophoneChoiceReportsUnderThePickerUntilAnotherPaneIsChosen)
{
    showSettings(SettingsDestination::audio);
    auto *line = find<SettingsMessageLine>(u"settings.message.audio"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    // Refused during a dictation, in orange.
    setPhase(DictationPhase::listening());
    // Asked of the model directly, since the picker is disabled during a dictation and a user
    // could not choose there.
    model->selectMicrophone(std::nullopt);
    processPendingEvents();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), L10n::string(u"settings.message.end_before_microphone"));
    // foregroundRole() names the palette entry the line draws its text with. rgb() reports an
    // opaque colour, so a difference in alpha alone is not noticed.
    EXPECT_EQ(line->palette().color(line->foregroundRole()).rgb(), mainPageWarningColor().rgb());
    EXPECT_FALSE(find<AudioPane>({})->microphonePicker()->isEnabled());

    // Chosen, in the secondary colour.
    setPhase(DictationPhase::idle());
    EXPECT_TRUE(find<AudioPane>({})->microphonePicker()->isEnabled());
    auto *picker = find<AudioPane>({})->microphonePicker();
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the signal is emitted by hand. Index 1 is the fake USB microphone; index 0 is the
    // entry that remains even without devices.
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    processPendingEvents();
    EXPECT_EQ(inputDevices->selectedUID(), u"usb-mic"_s);
    EXPECT_EQ(line->palette().color(line->foregroundRole()).rgb(),
        line->palette().color(QPalette::PlaceholderText).rgb());

    select(SettingsCategory::general);
    select(SettingsCategory::audio);
    // The line is looked up again instead of using `line`, whose pane was left in between.
    EXPECT_FALSE(find<SettingsMessageLine>(u"settings.message.audio"_s)->isVisible());
}

TEST_F(SettingsViewDesktopTest, EachPaneComesBackAtItsOffsetUnlessADestinationIsAskedFor)
{
    QWidget &window = showSettings();
    window.resize(680, 500);
    processPendingEvents();
    QScrollBar *bar = detail()->verticalScrollBar();
    // If the pane fitted into the window, the offset would be 0 and the checks below would hold
    // without anything being remembered.
    ASSERT_GT(bar->maximum(), 0);
    const int offset = bar->maximum();
    bar->setValue(offset);
    select(SettingsCategory::audio);
    // The audio pane has not been scrolled yet, so it has to start at the top and not take over
    // the general pane's offset.
    EXPECT_EQ(detail()->verticalScrollBar()->value(), 0);
    select(SettingsCategory::general);
    EXPECT_EQ(detail()->verticalScrollBar()->value(), offset);

    // Closed and opened again without a destination, at the same place.
    closeSettings();
    showSettings();
    // The offsets are kept per category in the coordinator's settings, which outlive the window.
    // The bar can only return to this one if the reopened pane's maximum is at least as large.
    EXPECT_EQ(coordinator->settings().scrollOffsets()[SettingsCategory::general], offset);
    EXPECT_EQ(detail()->verticalScrollBar()->value(), offset);

    // A destination scrolls to its section instead, and gives it the focus.
    detail()->verticalScrollBar()->setValue(0);
    // The offset was just put back to 0, so the scrolling seen after reopening has to come from
    // the destination and not from the remembered place.
    closeSettings();
    showSettings(SettingsDestination::microphone);
    const auto rows = coordinator->settingsWindow().window()->findChildren<PermissionRow *>();
    ASSERT_EQ(rows.size(), 2);
    // The row's top edge in the coordinates of the scrolled content, limited to the end of the
    // range. With a maximum of 450, a row at 300 is scrolled to 300 and a row at 700 to 450.
    EXPECT_EQ(detail()->verticalScrollBar()->value(),
        std::min(rows[1]->mapTo(detail()->widget(), QPoint()).y(),
            detail()->verticalScrollBar()->maximum()));
    // The window's own focusWidget() names its focused child even while the window is not active,
    // so this test needs no activation.
    EXPECT_EQ(coordinator->settingsWindow().window()->focusWidget(), rows[1]);
}

TEST_F(SettingsViewDesktopTest, GrantedPermissionsShowAllowedAndADeniedMicrophoneOpensItsPane)
{
    // The fakes are set before the window opens, so the rows show these states from the start.
    // rows[0] is the accessibility permission and rows[1] the microphone.
    accessibility.granted = false;
    microphone.current = MicrophoneAuthorization::denied;
    showSettings();
    const auto rows = coordinator->settingsWindow().window()->findChildren<PermissionRow *>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->button()->text(), L10n::string(u"common.allow"));
    EXPECT_TRUE(rows[1]->button()->isEnabled());

    rows[0]->button()->click();
    // The accessibility button does two things: it requests the permission at once, and it also
    // opens the privacy pane, which is checked below.
    EXPECT_EQ(accessibility.requests, 1);
    rows[1]->button()->click();
    // The panes are opened through the event loop, so the test waits for both. The list then has
    // to follow the order of the clicks.
    EXPECT_TRUE(processEventsUntil([&] { return privacySettings->opened.size() == 2; }));
    EXPECT_EQ(privacySettings->opened,
        QStringList({u"Privacy_Accessibility"_s, u"Privacy_Microphone"_s}));

    accessibility.granted = true;
    microphone.current = MicrophoneAuthorization::authorized;
    model->refreshPermissions();
    // The same row pointers are used as before the refresh, so the rows have to be updated in
    // place and not replaced.
    for (const PermissionRow *row : rows) {
        EXPECT_EQ(row->button()->text(), L10n::string(u"common.allowed"));
        EXPECT_FALSE(row->button()->isEnabled());
    }
}

TEST_F(SettingsViewDesktopTest, TheAudioPaneWritesItsChoicesAndRefusesThemDuringADictation)
{
    // Cleared before the window opens, so the pane is built without any device. The picker still
    // has one entry, and the label says that there are no devices.
    inputDevices->systemDevices.clear();
    showSettings(SettingsDestination::audio);
    auto *pane = find<AudioPane>({});
    EXPECT_EQ(pane->microphonePicker()->count(), 1);
    EXPECT_TRUE(find<QLabel>(u"settings.microphone.no-devices"_s)->isVisible());

    // Finding the index by its value keeps the test independent of the order of the entries. Only
    // the signal carries the choice, as the picker's current index is not changed here.
    const int duck
        = pane->systemAudioPicker()->findData(QVariant::fromValue(SystemAudioBehavior::duck));
    Q_EMIT pane->systemAudioPicker()->activated(duck);
    EXPECT_EQ(preferences.string(u"dictationSystemAudioBehavior"), u"duck"_s);
    // Starts from the opposite of the current value, whatever the default is, because a switch set
    // to the state it already has emits no signal. The second change goes back, so both values are
    // seen being written.
    pane->audioCuesSwitch()->setChecked(!model->preferences().audioCuesEnabled);
    const bool written = model->preferences().audioCuesEnabled;
    EXPECT_EQ(preferences.boolValue(u"dictationAudioCuesEnabled"), written);
    pane->audioCuesSwitch()->setChecked(!written);
    EXPECT_EQ(preferences.boolValue(u"dictationAudioCuesEnabled"), !written);

    setPhase(DictationPhase::listening());
    EXPECT_FALSE(pane->microphonePicker()->isEnabled());
    EXPECT_FALSE(pane->audioCuesSwitch()->isEnabled());
    EXPECT_FALSE(pane->systemAudioPicker()->isEnabled());
    // The interface language is not tied to the dictation, so its button has to stay enabled.
    // `pane` is not used after this switch.
    select(SettingsCategory::general);
    EXPECT_TRUE(
        find<InterfaceLanguageRow>(u"settings.interface-language"_s)->pickerButton()->isEnabled());
    setPhase(DictationPhase::idle());
}

TEST_F(SettingsViewDesktopTest, ChoosingALanguageAppliesItAndClosesThePopover)
{
    showSettings();
    auto *row = find<InterfaceLanguageRow>(u"settings.interface-language"_s);
    row->pickerButton()->click();
    // The row gives a plain pointer; the QPointer lets the test see that the popover was destroyed
    // and not merely hidden.
    QPointer<InterfaceLanguagePicker> picker = row->picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->size(), QSize(420, 480));
    EXPECT_EQ(picker->listedLanguages().size(), 61);
    // The search ignores case and finds a language by its own name, here while German is not the
    // interface language.
    picker->searchField()->setText(u"DEUTSCH"_s);
    EXPECT_EQ(picker->listedLanguages(), QList {InterfaceLanguage::german});
    picker->searchField()->setText(u"no such language"_s);
    EXPECT_TRUE(picker->listedLanguages().isEmpty());
    EXPECT_TRUE(
        picker->findChild<QLabel *>(u"settings.interface-language.no-match"_s)->isVisible());
    // Choosing the language already in use changes nothing but still has to close the popover.
    Q_EMIT picker->languageChosen(model->preferences().interfaceLanguage);
    processPendingEvents();
    EXPECT_FALSE(picker);

    // The first popover is gone, so this click has to make a new one.
    row->pickerButton()->click();
    picker = row->picker();
    Q_EMIT picker->languageChosen(InterfaceLanguage::german);
    processPendingEvents();
    EXPECT_EQ(model->preferences().interfaceLanguage, InterfaceLanguage::german);
    EXPECT_FALSE(picker);
    // L10n::string() answers in German by now, so the title of the open window has to have
    // followed the change.
    EXPECT_EQ(coordinator->settingsWindow().window()->windowTitle(),
        L10n::string(u"navigation.settings"));
}

TEST_F(SettingsViewDesktopTest, TheLanguagePickerSitsBesideTheTextFrom440WideAndUnderItBelow)
{
    model = makeModel();
    // The row stands alone, without a coordinator or a settings window. As a local it is destroyed
    // before TearDown() resets the model it was built over.
    InterfaceLanguageRow row(*model);
    for (const int width : {440, 439}) {
        SCOPED_TRACE(width);
        row.resize(width, row.heightForWidth(width));
        row.show();
        processPendingEvents();
        const QWidget *text = row.findChild<QWidget *>(u"settings.interface-language.text"_s);
        const QRect picker = row.pickerButton()->geometry();
        EXPECT_EQ(picker.width(), 220);
        if (width == 440) {
            // QRect::right() is the last column inside, so in a row 440 wide the picker of 220
            // covers columns 220 to 439. The text's last column may then be 200 at most.
            EXPECT_EQ(picker.right(), width - 1);
            EXPECT_GE(picker.left() - text->geometry().right(), 20);
        } else {
            EXPECT_EQ(picker.left(), 0);
            EXPECT_EQ(picker.top(), text->geometry().bottom() + 1 + 12);
            EXPECT_EQ(row.heightForWidth(width), text->height() + 12 + picker.height());
        }
    }
}

} // namespace
