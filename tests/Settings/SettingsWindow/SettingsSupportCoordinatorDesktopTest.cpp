/*
 * Checks how the settings, help and feedback windows open, hide, close and come back, and what
 * each of these steps keeps or throws away. The tests act through the coordinator or on the window
 * itself, then read the result from the window controllers, the settings state, the model and the
 * fake draft. A controller's window is null once its close is complete, and a window shown after
 * that is a new one, while a hidden window comes back as the same object. Closing and layout
 * finish in posted events, so pending events are processed before results that depend on them are
 * read. The last tests work on an active help window with real key events and read it over the
 * accessibility bus.
 */
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/HelpView.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/DisclosureButton.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/WindowActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SettingsSupportCoordinatorDesktopTest : public SettingsWindowFixture
{
protected:
    // Returns the distance from the window's centre to the centre of the available screen area, so
    // a centred window gives about (0, 0).
    static QPoint centreOfScreen(const QWidget &window)
    {
        return QGuiApplication::primaryScreen()->availableGeometry().center()
            - window.frameGeometry().center();
    }

    // A key as the user presses it: Tab through the window-system window, where the window's
    // focus scope hears it, any other key to the focused control.
    static void press(QWidget &window, Qt::Key key)
    {
        QKeyEvent down(
            QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
        QKeyEvent up(
            QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : QString());
        // Any key but Tab needs a control that already has the focus. The focus is asked for again
        // for the release, so if the press moves it, the release goes to the new control.
        if (key == Qt::Key_Tab) {
            QCoreApplication::sendEvent(window.windowHandle(), &down);
        } else {
            QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
            // A Qt button is clicked when Space is released, not when it is pressed, so the press
            // alone would open nothing.
            QCoreApplication::sendEvent(QApplication::focusWidget(), &up);
        }
        processPendingEvents();
    }

    // The help window, shown, active and 560 x 360, so that its page scrolls.
    QWidget &showActiveHelp()
    {
        makeCoordinator();
        coordinator->showHelp();
        QWidget &window = *coordinator->helpWindow().window();
        // Help opens 520 high; 360 is its minimum height, the smallest the page can be made.
        window.resize(560, 360);
        // EXPECT is used because a fatal assertion returns without a value, which a function that
        // returns a reference cannot do.
        EXPECT_TRUE(activateAndWait(window));
        processPendingEvents();
        return window;
    }
};

TEST_F(SettingsSupportCoordinatorDesktopTest, WindowsHaveTheirSizesAndHelpOpensCentred)
{
    QWidget &settings = showSettings();
    EXPECT_EQ(settings.size(), QSize(760, 600));
    EXPECT_EQ(settings.minimumSize(), QSize(680, 500));
    EXPECT_EQ(settings.windowTitle(), L10n::string(u"navigation.settings"));
    EXPECT_EQ(settings.objectName(), u"QuilloSettingsWindow"_s);

    coordinator->showHelp();
    processPendingEvents();
    QWidget &help = *coordinator->helpWindow().window();
    EXPECT_EQ(help.size(), QSize(560, 520));
    EXPECT_EQ(help.minimumSize(), QSize(480, 360));
    // The Manhattan length adds the two distances, which leaves room for rounding when a size is
    // odd: an offset of (1, 1) gives 2 and passes, (2, 1) gives 3 and fails.
    EXPECT_LE(centreOfScreen(help).manhattanLength(), 2);
    EXPECT_EQ(help.windowTitle(), L10n::string(u"help.title"));
}

TEST_F(SettingsSupportCoordinatorDesktopTest, TheSettingsFrameIsKeptUnderItsNameAndRestored)
{
    QWidget &settings = showSettings();
    // The size stays above the minimum of 680 by 500; a smaller one would be enlarged and would
    // not be the frame asked for.
    settings.setGeometry(QRect(QPoint(40, 60), QSize(700, 520)));
    processPendingEvents();
    // The frame is read back after the events rather than taken from the request, since the window
    // system may have adjusted it.
    const QRect frame = settings.geometry();
    settings.close();
    processPendingEvents();
    ASSERT_TRUE(preferences.data(u"QuilloSettingsWindow").has_value());

    QWidget &again = showSettings();
    // A different window shows that the geometry below was restored from the preferences and not
    // just kept by a window that had been hidden.
    EXPECT_NE(&again, &settings);
    EXPECT_EQ(again.geometry(), frame);
}

TEST_F(SettingsSupportCoordinatorDesktopTest, EscapeClosesNoWindowAndALanguageChangeRetitlesAtOnce)
{
    QWidget &settings = showSettings();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&settings, &escape);
    processPendingEvents();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(coordinator->settingsWindow().window(), &settings);

    TemporaryResourceFolder resources;
    // The table replaces a single text with one the normal resources would not give, so the new
    // title can only come from reading the text again.
    resources.writeTable(u"en"_s, {{u"navigation.settings"_s, u"Preferences"_s}});
    L10n::setResourceDirectory(resources.path());
    // The signal is emitted directly, with the model left alone. No events are processed before
    // the check, so the title has to change during the emit itself.
    Q_EMIT L10n::notifier()->interfaceLanguageDidChange(InterfaceLanguage::system);
    EXPECT_EQ(settings.windowTitle(), u"Preferences"_s);
}

TEST_F(SettingsSupportCoordinatorDesktopTest, ClosingMakesNewContentAndHidingKeepsIt)
{
    QWidget &settings = showSettings();
    const SettingsView *content = settings.findChild<SettingsView *>();
    // Hiding must leave the window and its content in place: the next show has to return the same
    // two objects, compared by address.
    coordinator->hideAll();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(&showSettings(), &settings);
    EXPECT_EQ(settings.findChild<SettingsView *>(), content);

    int closes = 0;
    QObject::connect(
        &coordinator->settingsWindow(), &UtilityWindowController::didClose, [&] { ++closes; });
    coordinator->close();
    processPendingEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(coordinator->settingsWindow().window(), nullptr);
    // With no window left, a second close must not announce anything, so the count stays at 1.
    coordinator->close();
    EXPECT_EQ(closes, 1);
}

TEST_F(SettingsSupportCoordinatorDesktopTest,
    ClosingTheSettingsEndsShortcutRecordingAndForgetsThePlace)
{
    makeCoordinator();
    model->start();
    showSettings(SettingsDestination::microphone);
    // Recording is switched on through the model, so the test needs no key press in the shortcut
    // field.
    model->setShortcutRecording(true);
    ASSERT_TRUE(model->isRecordingShortcut());

    // The widget itself is closed here, as its title bar would do it, and not the coordinator.
    // What follows must therefore hang on the window's close, whoever asks for it.
    coordinator->settingsWindow().window()->close();
    processPendingEvents();
    EXPECT_FALSE(model->isRecordingShortcut());
    EXPECT_EQ(coordinator->settings().destination(), std::nullopt);
    // The microphone destination was asked for above, so general here is the value after a reset
    // and not one left over.
    EXPECT_EQ(coordinator->settings().category(), SettingsCategory::general);
    model->prepareForTermination();
}

TEST_F(SettingsSupportCoordinatorDesktopTest, AnAskDestinationEndsShortcutRecordingAndKeepsThePane)
{
    makeCoordinator();
    model->start();
    showSettings(SettingsDestination::shortcuts);
    model->setShortcutRecording(true);

    // The shortcuts pane asked for again keeps the recording.
    showSettings(SettingsDestination::shortcuts);
    EXPECT_TRUE(model->isRecordingShortcut());

    // The category is shortcuts before and after this call, so the recording cannot end through a
    // change of pane; asking for this other destination has to end it.
    showSettings(SettingsDestination::askAnything);
    EXPECT_FALSE(model->isRecordingShortcut());
    EXPECT_EQ(coordinator->settings().category(), SettingsCategory::shortcuts);
    EXPECT_TRUE(coordinator->settingsWindow().window()->isVisible());
    model->prepareForTermination();
}

TEST_F(SettingsSupportCoordinatorDesktopTest, FeedbackWhileSignedOutShowsNothingAndClearsTheDraft)
{
    makeCoordinator();
    // The draft is given content first, so that the check below can tell a cleared draft from one
    // that was empty all along.
    draft.content = true;
    coordinator->showFeedback();
    EXPECT_EQ(coordinator->feedbackWindow().window(), nullptr);
    EXPECT_FALSE(draft.content);
    EXPECT_GE(draft.clears, 1);
}

TEST_F(SettingsSupportCoordinatorDesktopTest, ClosingFeedbackAsksBeforeTheDraftIsLost)
{
    keychain->token = u"stored-token"_s;
    makeCoordinator();
    startSignedIn(*model);
    coordinator->showFeedback();
    processPendingEvents();
    EXPECT_EQ(draft.sender, u"ada@example.com"_s);
    QWidget *window = coordinator->feedbackWindow().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(600, 560));

    // While it is sent it stays, without a question.
    draft.content = true;
    draft.submitting = true;
    // QWidget::close() returns false when the window refuses its close event, which is how the
    // test sees that the window stays.
    EXPECT_FALSE(window->close());
    draft.submitting = false;

    // The answer is set before the close because the question is asked while close() runs. False
    // stands for the cancel button, which keeps the text.
    ConfirmationAlert::setNextAnswer(false);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ConfirmationAlert::lastQuestion()->title, L10n::string(u"feedback.discard_title"));
    EXPECT_EQ(
        ConfirmationAlert::lastQuestion()->cancelTitle, L10n::string(u"feedback.keep_editing"));
    EXPECT_TRUE(draft.content);

    ConfirmationAlert::setNextAnswer(true);
    EXPECT_TRUE(window->close());
    processPendingEvents();
    EXPECT_EQ(coordinator->feedbackWindow().window(), nullptr);
    // Three closes were tried and exactly one reset is counted, so the two refused ones left the
    // draft alone.
    EXPECT_EQ(draft.resets, 1);
    model->prepareForTermination();
}

TEST_F(SettingsSupportCoordinatorDesktopTest, AfterASignOutTheSettingsComeBackWhereTheyWere)
{
    QWidget &settings = showSettings(SettingsDestination::audio);
    // The window is moved away from where it opened; otherwise a window placed afresh could pass
    // for one that kept its place.
    settings.move(settings.pos() + QPoint(30, 20));
    processPendingEvents();
    const QPoint place = settings.pos();

    coordinator->resetForSignOut();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_GE(draft.clears, 1);

    // No destination is given here, so the audio category below is remembered and not asked for.
    // This is the difference from closing, which goes back to general.
    EXPECT_EQ(&showSettings(), &settings);
    EXPECT_EQ(settings.pos(), place);
    EXPECT_EQ(coordinator->settings().category(), SettingsCategory::audio);
}

TEST_F(SettingsSupportCoordinatorDesktopTest, HelpOpensSeveralQuestionsAndSaysWhenItIsUnavailable)
{
    makeCoordinator();
    coordinator->showHelp();
    QWidget &help = *coordinator->helpWindow().window();
    help.findChild<QAbstractButton *>(u"qa-01"_s)->click();
    help.findChild<QAbstractButton *>(u"qa-02"_s)->click();
    EXPECT_TRUE(help.findChild<DisclosureButton *>(u"qa-01"_s)->isExpanded());
    EXPECT_TRUE(help.findChild<DisclosureButton *>(u"qa-02"_s)->isExpanded());
    EXPECT_EQ(help.findChild<QAbstractButton *>(u"qa-05"_s), nullptr);
    // The notice exists in both cases and is only hidden. isVisibleTo() asks whether it would show
    // if the help window did, so the answer does not depend on the window being on screen.
    EXPECT_FALSE(help.findChild<QLabel *>(u"help.unavailable"_s)->isVisibleTo(&help));

    // An answer's button opens the settings at its place.
    const auto buttons = help.findChildren<QAbstractButton *>();
    // The button is looked up by its text in the current language, so this has to run before the
    // resources are replaced further down.
    const auto accessibilityButton = std::ranges::find_if(buttons, [](QAbstractButton *button) {
        return button->text() == L10n::string(u"help.action.permissions.accessibility");
    });
    ASSERT_NE(accessibilityButton, buttons.end());
    (*accessibilityButton)->click();
    processPendingEvents();
    EXPECT_EQ(coordinator->settings().destination(), SettingsDestination::accessibility);

    // Closed and opened again, every question is closed; without texts for the questions the
    // notice and the general settings' button come under the subtitle.
    TemporaryResourceFolder resources;
    // Only the help title is in this table, so the questions have no texts and help has to fall
    // back to its notice.
    resources.writeTable(u"en"_s, {{u"help.title"_s, u"Help"_s}});
    L10n::setResourceDirectory(resources.path());
    help.close();
    processPendingEvents();
    coordinator->showHelp();
    // The window is fetched again because the one behind the earlier reference has been closed and
    // must not be used any more.
    QWidget &again = *coordinator->helpWindow().window();
    EXPECT_FALSE(again.findChild<DisclosureButton *>(u"qa-01"_s)->isExpanded());
    EXPECT_TRUE(again.findChild<QLabel *>(u"help.unavailable"_s)->isVisibleTo(&again));
    auto *general = again.findChild<QAbstractButton *>(u"help.general"_s);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->isVisibleTo(&again));
    general->click();
    processPendingEvents();
    EXPECT_EQ(coordinator->settings().category(), SettingsCategory::general);
}

// A change of the interface language writes every text anew on the controls the user is on: the
// focused question keeps the focus, the page its scroll position, the open questions stay open.
TEST_F(SettingsSupportCoordinatorDesktopTest, HelpFollowsALanguageChangeWhereTheUserIs)
{
    QWidget &window = showActiveHelp();
    auto *first = window.findChild<DisclosureButton *>(u"qa-01"_s);
    auto *last = window.findChild<DisclosureButton *>(u"qa-04"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // The limit of ten presses keeps the loop from running for ever if Tab never reaches the
    // question; the assertion after it then reports the failure.
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != first; ++presses)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), first);
    press(window, Qt::Key_Space);
    // Tab goes on from the first question, which is now open, so the ten presses also have to
    // cover any controls inside its answer.
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != last; ++presses)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), last);
    press(window, Qt::Key_Space);
    ASSERT_TRUE(first->isExpanded());
    ASSERT_TRUE(last->isExpanded());
    QScrollBar *scroll = window.findChild<QScrollArea *>()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    const int offset = scroll->value();
    // If the page did not scroll, the offset would be 0 before and after, and comparing the two
    // would prove nothing.
    ASSERT_GT(offset, 0);

    model->setInterfaceLanguage(InterfaceLanguage::german);
    processPendingEvents();
    // Shows that the German texts are really in use; with English still in force the checks below
    // would pass without any change.
    ASSERT_NE(L10n::string(u"help.title"), u"Help"_s);
    EXPECT_EQ(window.findChild<QLabel *>(u"help.title"_s)->text(), L10n::string(u"help.title"));
    EXPECT_EQ(last->text(), L10n::string(u"help.qa-04.question"));
    // The same object must still have the focus, so the texts have to be rewritten on the existing
    // controls; building the page anew would fail here.
    EXPECT_EQ(QApplication::focusWidget(), last);
    // The offset was the end of the English page, and a scroll bar limits its value to its range,
    // so it can be kept only if the German page scrolls at least as far.
    EXPECT_EQ(window.findChild<QScrollArea *>()->verticalScrollBar()->value(), offset);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_TRUE(last->isExpanded());
}

// Over the accessibility bus, as a screen reader reads it: a question is a button that opens and
// closes, expanded or collapsed, never a check box; Space opens it.
TEST_F(SettingsSupportCoordinatorDesktopTest, ScreenReadersHearHelpQuestionsExpandAndCollapse)
{
    QWidget &window = showActiveHelp();
    auto *question = window.findChild<DisclosureButton *>(u"qa-02"_s);
    const QString name = L10n::string(u"help.qa-02.question");
    // Each call reads the whole tree again and returns a copy of the first node with the
    // question's name, because the tree ends with the call. The result is empty both when the tree
    // cannot be read and when no node has that name.
    const auto read = [&name]() -> std::optional<AccessibilityBusNode> {
        const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
        if (!tree)
            return std::nullopt;
        for (const AccessibilityBusNode *node : tree->all()) {
            if (node->name == name)
                return *node;
        }
        return std::nullopt;
    };
    std::optional<AccessibilityBusNode> closed = read();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->roleName, u"push button"_s);
    EXPECT_TRUE(closed->has(AccessibilityBusState::expandable));
    EXPECT_TRUE(closed->has(AccessibilityBusState::collapsed));
    EXPECT_FALSE(closed->has(AccessibilityBusState::expanded));
    EXPECT_FALSE(closed->has(AccessibilityBusState::checked));

    // Space is sent to whichever control has the focus, so the question is given it directly,
    // without tabbing there.
    question->setFocus(Qt::TabFocusReason);
    press(window, Qt::Key_Space);
    ASSERT_TRUE(question->isExpanded());
    // The node read earlier is a copy and still says collapsed, so the state after the key press
    // needs a new read.
    std::optional<AccessibilityBusNode> open = read();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->roleName, u"push button"_s);
    EXPECT_TRUE(open->has(AccessibilityBusState::expanded));
    EXPECT_FALSE(open->has(AccessibilityBusState::collapsed));
    EXPECT_FALSE(open->has(AccessibilityBusState::checked));
}

} // namespace
