#include "Fakes/FocusShown.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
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
    expectEveryTabStopShowsFocus(*view, *view);
}

TEST_F(MainWindowFocusShownDesktopTest, EveryPageShowsTheFocusOfEveryTabStop)
{
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        expectEveryTabStopShowsFocus(*view, *find(u"sidebar."_s + rawValue(section)));
    }
}

TEST_F(MainWindowFocusShownDesktopTest, TheAccountMenuShowsTheFocusOfEveryTabStop)
{
    signIn();
    auto *accountRow = find<QAbstractButton>(u"sidebar.account"_s);
    ASSERT_TRUE(accountRow);
    accountRow->click();
    clock.advance(AccountMenuTransition::toggleDuration);
    processPendingEvents();
    QWidget *preferences = find(u"sidebar.account.preferences"_s);
    ASSERT_TRUE(preferences && preferences->isVisible());
    expectEveryTabStopShowsFocus(*view, *preferences);
}

// The popovers and sheets of the pages: the translation language list and the writing-style
// editor.
TEST_F(MainWindowFocusShownDesktopTest, ThePagesListsAndSheetsShowTheFocusOfEveryTabStop)
{
    signIn();
    navigation.setSelection(MainSection::translation);
    processPendingEvents();
    auto *translation = find<TranslationView>(u"translation.page"_s);
    ASSERT_TRUE(translation && activateAndWait(*view));
    translation->openLanguagePicker();
    processPendingEvents();
    TranslationLanguagePicker *picker = translation->languagePicker();
    ASSERT_TRUE(picker);
    expectEveryTabStopShowsFocus(*picker, picker->searchField());
    picker->close();
    processPendingEvents();

    navigation.setSelection(MainSection::writingStyle);
    processPendingEvents();
    auto *add = find<QAbstractButton>(u"writing-style.add"_s);
    ASSERT_TRUE(add && activateAndWait(*view));
    add->click();
    processPendingEvents();
    WritingStyleEditor *editor = find<WritingStyleView>(u"writing-style.page"_s)->editor();
    ASSERT_TRUE(editor);
    expectEveryTabStopShowsFocus(*editor, *editor);
    editor->reject();
    processPendingEvents();
}

class SettingsFocusShownDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsFocusShownDesktopTest, EveryPaneShowsTheFocusOfEveryTabStop)
{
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
    FeedbackPresentation presentation {std::make_shared<InMemoryPasteboard>(),
        [](QString, QList<FeedbackUpload>) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            co_return Cancellation {};
        }};
    presentation.setAccountEmail(u"grace@example.com"_s);
    InMemoryPreferenceDatabase windowPreferences;
    UtilityWindowController window {
        {
            .titleKey = u"feedback.title"_s,
            .initialSize = {600, 560},
            .minimumSize = {520, 460},
            .frameName = std::nullopt,
            .makeContent = [&presentation] { return new FeedbackView(presentation); },
        },
        windowPreferences};
    window.showWindow();
    processPendingEvents();
    expectEveryTabStopShowsFocus(*window.window(), *window.window());
    window.close();
    processPendingEvents();
}

// A failed submission shows what went wrong in a text of its own, a Tab stop that shows its focus
// like the controls around it.
TEST_F(SettingsFocusShownDesktopTest, TheFeedbackWindowsFailureShowsItsFocus)
{
    FeedbackPresentation presentation {std::make_shared<InMemoryPasteboard>(),
        [](QString, QList<FeedbackUpload>) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            co_return FeedbackSubmissionError::network;
        }};
    presentation.setAccountEmail(u"grace@example.com"_s);
    presentation.setText(u"The shortcut stops working."_s);
    InMemoryPreferenceDatabase windowPreferences;
    UtilityWindowController window {
        {
            .titleKey = u"feedback.title"_s,
            .initialSize = {600, 560},
            .minimumSize = {520, 460},
            .frameName = std::nullopt,
            .makeContent = [&presentation] { return new FeedbackView(presentation); },
        },
        windowPreferences};
    window.showWindow();
    processPendingEvents();
    auto *submit = window.window()->findChild<QAbstractButton *>(u"feedback.submit"_s);
    ASSERT_TRUE(submit);
    submit->click();
    QWidget *status = window.window()->findChild<QWidget *>(u"feedback.status"_s);
    ASSERT_TRUE(processEventsUntil(
        [&] { return !presentation.isSubmitting() && status && status->isVisible(); }));
    expectEveryTabStopShowsFocus(*window.window(), *status);
    window.close();
    processPendingEvents();
}

class AccountDeletionFocusShownDesktopTest : public AccountDeletionSheetFixture
{ };

TEST_F(AccountDeletionFocusShownDesktopTest, TheDeletionSheetShowsTheFocusOfEveryTabStop)
{
    AccountDeletionSheet &shown = openSheet();
    QWidget *first = shown.pages().currentWidget();
    ASSERT_TRUE(first);
    expectEveryTabStopShowsFocus(*shown.window(), *first);
    reachCodeEntry();
    expectEveryTabStopShowsFocus(*shown.window(), codeField());
}

} // namespace
