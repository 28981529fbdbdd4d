/*
 * Runs the whole program through its AppDelegate and works the feedback window as a user would, by
 * clicks, scripted dialog answers and real key presses. Set-up stores an account's token before
 * launch, so the session is restored from the backend and the window has an e-mail to show. The
 * tests then fill in a draft, send it, and compare the status line, the requests the backend
 * recorded and the draft the delegate holds. Dialog answers are set before the action that opens
 * the dialog, and results that arrive through the event loop are waited for.
 */
#include "Composition/AppDelegate.h"

#include "Composition/ApplicationShell.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"

#include "App/AppModel.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FolderFile.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/WindowActivation.h"
#include "Localization/InterfaceLanguage.h"
#include "Localization/L10n.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Settings/Feedback/FeedbackFileDialog.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "Views/PageBlocks/ConfirmationAlert.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The launched program's feedback window, signed in to the development backend, which receives
// what it sends.
class FeedbackWindowDesktopTest : public DevelopmentBackendDesktopFixture
{
protected:
    FeedbackWindowDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.feedback-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself. The delegate then stays empty.
        if (IsSkipped())
            return;
        const QString token
            = DevelopmentAccounts::of(backend)->signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        // A true result here means the token was not saved. It has to be stored before the launch
        // below, which restores the session from it.
        ASSERT_FALSE(keychain().saveAuthToken(token));
        delegate.emplace(std::make_unique<JsonPreferenceFile>());
        delegate->applicationDidFinishLaunching();
        // Signed in once the launch's restore has its answer, the account's e-mail with it.
        ASSERT_TRUE(processEventsUntil([&] {
            return delegate->model().accountSession().status() == QuilloAccountStatus::signedIn
                && !delegate->model().accountSession().email().isEmpty();
        }));
        processPendingEvents();
    }
    void TearDown() override
    {
        // The delegate is empty if SetUp stopped early. Otherwise the support windows close and
        // the model winds down while the delegate still exists, and the base fixture is torn down
        // last, after the program that uses it.
        if (delegate) {
            delegate->settingsSupport().close();
            delegate->model().prepareForTermination();
            delegate.reset();
        }
        DevelopmentBackendDesktopFixture::TearDown();
    }

    // Returns null if no window came up, which callers check before using it.
    QWidget *showFeedback()
    {
        delegate->settingsSupport().showFeedback();
        processPendingEvents();
        return delegate->settingsSupport().feedbackWindow().window();
    }
    QString file(const QString &name, const QByteArray &content)
    {
        return writeFolderFile(folder, name, content);
    }
    // Writes the description and attaches the files through the dialog.
    void writeDraft(QWidget &window, const QStringList &paths)
    {
        window.findChild<QPlainTextEdit *>(u"feedback.editor"_s)
            ->insertPlainText(u"The shortcut stops working."_s);
        // The answer is set before the click, so the dialog has its paths when the button opens
        // it.
        FeedbackFileDialog::setNextAnswer(paths);
        window.findChild<QPushButton *>(u"feedback.attachments.add"_s)->click();
        // The count is that of the whole draft, so this helper expects a draft without
        // attachments: with two paths it waits for exactly two. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(processEventsUntil(
            [&] { return delegate->feedbackDraft().attachments().size() == paths.size(); }));
    }
    // Sends the draft and waits for its outcome on the status line.
    QString send(QWidget &window)
    {
        window.findChild<QPushButton *>(u"feedback.submit"_s)->click();
        // The wait relies on the click having marked the draft as submitting before it returns;
        // otherwise the condition would hold at once. EXPECT is used because ASSERT can't return
        // from a function with a result.
        EXPECT_TRUE(processEventsUntil([&] { return !delegate->feedbackDraft().isSubmitting(); }));
        processPendingEvents();
        return window.findChild<QLabel *>(u"feedback.status"_s)->text();
    }

    QTemporaryDir folder;
    // Optional because it can be built only once the account's token is stored, and must be
    // destroyed before the base fixture's TearDown.
    std::optional<AppDelegate> delegate;
};

TEST_F(FeedbackWindowDesktopTest, ADraftWithTwoAttachmentsReachesTheBackend)
{
    ASSERT_NE(showFeedback(), nullptr);
    QWidget &window = *showFeedback();
    EXPECT_EQ(window.findChild<QLabel *>(u"feedback.account"_s)->text(),
        L10n::format(u"feedback.submitted_as", {u"ada@example.com"_s}));
    writeDraft(window,
        {file(u"shot.png"_s, QByteArray("\x89PNG\r\n\x1a\n", 8) + "pixels"),
            file(u"events.json"_s, R"({"events": []})")});

    EXPECT_EQ(send(window), L10n::string(u"feedback.submitted"));
    // The backend also records requests made for other purposes, so only those to the feedback
    // path are kept. Exactly one must remain, which also rules out a draft sent twice.
    QList<BackendRequest> requests = backend.requests();
    requests.removeIf(
        [](const BackendRequest &request) { return request.path != u"api/quillo/v1/feedback"; });
    ASSERT_EQ(requests.size(), 1);
    const QByteArray &body = requests.first().body;
    EXPECT_TRUE(body.contains("The shortcut stops working."));
    // Both files use the form field "attachments" and differ by file name. The empty line ends a
    // part's headers, so the content follows directly.
    EXPECT_TRUE(body.contains(
        "name=\"attachments\"; filename=\"shot.png\"\r\nContent-Type: image/png\r\n\r\n"));
    // The line break after the JSON belongs to the multipart format, so this match shows that the
    // file's content arrived whole and unchanged.
    EXPECT_TRUE(body.contains("name=\"attachments\"; filename=\"events.json\"\r\n"
                              "Content-Type: application/json\r\n\r\n{\"events\": []}\r\n"));
    EXPECT_FALSE(delegate->feedbackDraft().hasContent());
}

TEST_F(FeedbackWindowDesktopTest, TheServersRefusalShowsAndKeepsTheDraft)
{
    ASSERT_NE(showFeedback(), nullptr);
    QWidget &window = *showFeedback();
    writeDraft(window, {file(u"notes.txt"_s, "notes")});
    // Scripted just before sending, so that the submission gets this reply.
    backend.script("POST", u"api/quillo/v1/feedback"_s,
        DevelopmentBackendChecks::errorReply(429, "rate_limited", "Slow down."));

    // The status line shows the app's own localized text for the error code, not the server's
    // "Slow down."
    EXPECT_EQ(send(window), L10n::string(u"feedback.error.rate_limited"));
    EXPECT_TRUE(delegate->feedbackDraft().hasContent());
    EXPECT_EQ(delegate->feedbackDraft().attachments().size(), 1);
}

TEST_F(FeedbackWindowDesktopTest, ClosingTheWindowOrQuittingAsksBeforeTheDraftIsLost)
{
    QWidget *window = showFeedback();
    ASSERT_NE(window, nullptr);
    writeDraft(*window, {file(u"notes.txt"_s, "notes")});

    // With the answer "no", quitting is refused; the recorded question shows that the user was
    // really asked.
    ConfirmationAlert::setNextAnswer(false);
    EXPECT_FALSE(delegate->shell().shouldTerminate());
    EXPECT_EQ(ConfirmationAlert::lastQuestion()->title, L10n::string(u"feedback.discard_title"));

    ConfirmationAlert::setNextAnswer(false);
    // QWidget::close() returns false when the window refuses to close.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(delegate->feedbackDraft().hasContent());

    ConfirmationAlert::setNextAnswer(true);
    EXPECT_TRUE(window->close());
    processPendingEvents();
    // The controller no longer has a window here, so the old pointer must not be used again and is
    // fetched anew below.
    EXPECT_EQ(delegate->settingsSupport().feedbackWindow().window(), nullptr);
    EXPECT_FALSE(delegate->feedbackDraft().hasContent());

    // Opened again, the form is empty; with nothing to lose, quitting asks nothing.
    window = showFeedback();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChild<QPlainTextEdit *>(u"feedback.editor"_s)->toPlainText().isEmpty());
    EXPECT_TRUE(delegate->shell().shouldTerminate());
}

// The help and feedback windows answer the menu's keys, in every language: Ctrl+Q quits as the
// menu does, asking first about the unsent draft, and Ctrl+W closes the window, the feedback
// window too once the user lets the draft go.
TEST_F(FeedbackWindowDesktopTest, CtrlWClosesTheHelpAndFeedbackWindowsAndCtrlQAsksAboutTheDraft)
{
    RealKeyboard keyboard;
    const auto setLanguage = [&](InterfaceLanguage language) {
        delegate->model().setInterfaceLanguage(language);
        processPendingEvents();
    };
    const auto showHelp = [&] {
        delegate->settingsSupport().showHelp();
        processPendingEvents();
        return delegate->settingsSupport().helpWindow().window();
    };
    // The description alone is enough to make the draft count as unsent content, so no file is
    // attached.
    const auto writeDescription = [](QWidget &window) {
        window.findChild<QPlainTextEdit *>(u"feedback.editor"_s)
            ->insertPlainText(u"The shortcut stops working."_s);
    };
    const std::array languages {
        InterfaceLanguage::english, InterfaceLanguage::french, InterfaceLanguage::arabic};

    QWidget *feedback = showFeedback();
    ASSERT_NE(feedback, nullptr);
    writeDescription(*feedback);
    QWidget *help = showHelp();
    ASSERT_NE(help, nullptr);
    // The language changes before each press: the question asked is the one of that press.
    for (QWidget *window : {help, feedback}) {
        // The order of presses is English, French, Arabic for the help window, then the same for
        // the feedback window. One draft serves all six, as each question is answered with "no".
        for (const InterfaceLanguage language : languages) {
            SCOPED_TRACE(rawValue(language).toStdString());
            setLanguage(language);
            // A real key press goes to the active window, so activation has to be complete first.
            ASSERT_TRUE(activateAndWait(*window));
            ConfirmationAlert::setNextAnswer(false);
            ASSERT_TRUE(keyboard.press(Qt::Key_Q, Qt::ControlModifier));
            ASSERT_TRUE(ConfirmationAlert::lastQuestion().has_value());
            EXPECT_EQ(ConfirmationAlert::lastQuestion()->title,
                L10n::string(u"feedback.discard_title"));
            EXPECT_TRUE(window->isVisible());
            // The draft belongs to the delegate, so it is asked about and kept even when the help
            // window receives the keys.
            EXPECT_TRUE(delegate->feedbackDraft().hasContent());
        }
    }

    // In the English pass both windows are still open from the loop above, and the description is
    // added to the text already there. The French and Arabic passes open them anew, since each
    // pass closes both.
    for (const InterfaceLanguage language : languages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        setLanguage(language);
        help = showHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(activateAndWait(*help));
        keyboard.press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(processEventsUntil(
            [&] { return delegate->settingsSupport().helpWindow().window() == nullptr; }));

        feedback = showFeedback();
        ASSERT_NE(feedback, nullptr);
        writeDescription(*feedback);
        ASSERT_TRUE(activateAndWait(*feedback));
        // Only the feedback window needs an answer, as it holds an unsent draft; the help window
        // closed without one.
        ConfirmationAlert::setNextAnswer(true);
        keyboard.press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(processEventsUntil(
            [&] { return delegate->settingsSupport().feedbackWindow().window() == nullptr; }));
        EXPECT_FALSE(delegate->feedbackDraft().hasContent());
    }
    // L10n's static lookups follow the language set through the model, so English is put back for
    // tests that run later in the same process.
    setLanguage(InterfaceLanguage::english);
}

} // namespace
