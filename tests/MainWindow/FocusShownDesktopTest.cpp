/*
 * Checks that keyboard focus can be seen on the Tab stops of the main window, its lists and
 * sheets, and the settings, help, feedback and account deletion windows. Each test uses its
 * fixture to bring one surface into the state to be checked, then hands
 * expectEveryTabStopShowsFocus the window and the widget to start from. The focus check itself
 * lives in that shared helper, so a test decides only which state is reached and where the walk
 * begins. The state has to be in place before the call, which is why sessions, permissions and
 * page changes come first.
 */
#include "Fakes/FocusShown.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "TextProcessing/TranslationPage/TranslationLanguagePicker.h"
#include "TextProcessing/TranslationPage/TranslationView.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class MainWindowFocusShownDesktopTest : public MainWindowFixture
{ };

TEST_F(MainWindowFocusShownDesktopTest, TheSignInScreenShowsTheFocusOfEveryTabStop)
{
    // No signIn() comes before this, so the view is still on the sign-in screen.
    expectEveryTabStopShowsFocus(*view, *view);
}

TEST_F(MainWindowFocusShownDesktopTest, EveryPageShowsTheFocusOfEveryTabStop)
{
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        // The raw value of the section also forms the object name of its sidebar entry, so a new
        // section needs an entry named that way or the dereference fails.
        expectEveryTabStopShowsFocus(*view, *find(u"sidebar."_s + rawValue(section)));
    }
}

TEST_F(MainWindowFocusShownDesktopTest, TheAccountMenuShowsTheFocusOfEveryTabStop)
{
    signIn();
    ASSERT_TRUE(openAccountMenu());
    QWidget *preferences = find(u"sidebar.account.preferences"_s);
    // The walk starts on this row, so the menu has to be showing it already.
    ASSERT_TRUE(preferences && preferences->isVisible());
    expectEveryTabStopShowsFocus(*view, *preferences);
}

// The popovers and sheets of the pages: the translation language list and the writing-style
// editor.
TEST_F(MainWindowFocusShownDesktopTest, ThePagesListsAndSheetsShowTheFocusOfEveryTabStop)
{
    signIn();
    TranslationLanguagePicker *picker = openTranslationLanguagePicker();
    ASSERT_TRUE(picker);
    expectEveryTabStopShowsFocus(*picker, picker->searchField());
    // The picker is closed and its events handled before the editor opens, so the second walk does
    // not run with the list still up.
    picker->close();
    processPendingEvents();

    WritingStyleEditor *editor = openNewWritingStyleEditor();
    ASSERT_TRUE(editor);
    expectEveryTabStopShowsFocus(*editor, *editor);
    editor->reject();
    processPendingEvents();
}

class SettingsFocusShownDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsFocusShownDesktopTest, EveryPaneShowsTheFocusOfEveryTabStop)
{
    // With the microphone denied, its permission row has a button to allow it.
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    forEachOfferedPane(
        window, [&](QAbstractButton &entry) { expectEveryTabStopShowsFocus(window, entry); });
}

TEST_F(SettingsFocusShownDesktopTest, TheLanguagePickerShowsTheFocusOfEveryTabStop)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_TRUE(picker);
    expectEveryTabStopShowsFocus(*picker, *picker->searchField());
}

TEST_F(SettingsFocusShownDesktopTest, TheHelpWindowShowsTheFocusOfEveryTabStop)
{
    model = makeModel();
    makeCoordinator().showHelp();
    processPendingEvents();
    QWidget &window = *coordinator->helpWindow().window();
    expectEveryTabStopShowsFocus(window, window);
}

TEST_F(SettingsFocusShownDesktopTest, TheFeedbackWindowShowsTheFocusOfEveryTabStop)
{
    // Nothing is submitted here, so the outcome passed in plays no part.
    makeFeedbackForm(Cancellation {});
    QWidget &window = showFeedbackWindow();
    expectEveryTabStopShowsFocus(window, window);
}

// A failed submission shows what went wrong in a text of its own, a Tab stop that shows its focus
// like the controls around it.
TEST_F(SettingsFocusShownDesktopTest, TheFeedbackWindowsFailureShowsItsFocus)
{
    FeedbackPresentation &form = makeFeedbackForm(FeedbackSubmissionError::network);
    form.setText(u"The shortcut stops working."_s);
    QWidget &window = showFeedbackWindow();
    auto *submit = window.findChild<QAbstractButton *>(u"feedback.submit"_s);
    ASSERT_TRUE(submit);
    submit->click();
    QWidget *status = window.findChild<QWidget *>(u"feedback.status"_s);
    // A missing status keeps the condition false, so the wait fails and the assertion returns
    // before the pointer is dereferenced below.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !form.isSubmitting() && status && status->isVisible(); }));
    expectEveryTabStopShowsFocus(window, *status);
}

class AccountDeletionFocusShownDesktopTest : public AccountDeletionSheetFixture
{ };

TEST_F(AccountDeletionFocusShownDesktopTest, TheDeletionSheetShowsTheFocusOfEveryTabStop)
{
    AccountDeletionSheet &shown = openSheet();
    QWidget *first = shown.pages().currentWidget();
    ASSERT_TRUE(first);
    expectEveryTabStopShowsFocus(*shown.window(), *first);
    // Moves the same sheet on to code entry, so the second walk starts from the code field instead
    // of the first page.
    reachCodeEntry();
    expectEveryTabStopShowsFocus(*shown.window(), codeField());
}

} // namespace
