/*
 * Drives the real deletion sheet through the flow, from the notice over the code entry and the
 * deletion to success, or back after an error. Clicks, key presses and inserted text act on the
 * sheet's widgets, the fake account client answers when a test resolves its challenge or deletion
 * reply, and a manual clock moves the countdown. Requests and replies pass through the event loop,
 * so tests wait with processEventsUntil() before they read the outcome. The helpers look only at
 * the page being shown, and sheet() is null once the flow has ended.
 */
#include "Settings/AccountDeletion/AccountDeletionSheet.h"

#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Views/PageBlocks/QuilloTextLabel.h"

#include <QLabel>

#include <optional>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = QuilloAccountDeletionState::Kind;
using Page = AccountDeletionSheetContent::Page;

class AccountDeletionSheetDesktopTest : public AccountDeletionSheetFixture
{
protected:
    QString errorLine() const
    {
        // A page may lack the error line or hide it, and both read as no error. isVisibleTo() asks
        // about the sheet only, so the answer does not depend on the window being on screen.
        const auto *line = button<QuilloTextLabel>(u"account.deletion.error"_s);
        return line && line->isVisibleTo(sheet()) ? line->title() : QString();
    }
    QString countdown() const
    {
        // The label must exist on the page shown, so call this and offersResend() on the code
        // entry.
        const auto *label = button<QLabel>(u"account.deletion.resend-countdown"_s);
        return label->isVisibleTo(sheet()) ? label->text() : QString();
    }
    bool offersResend() const { return button(u"account.deletion.resend"_s)->isVisibleTo(sheet()); }
};

TEST_F(AccountDeletionSheetDesktopTest, TheDeleteButtonOpensAWindowModalSheetThatEscapeCloses)
{
    AccountDeletionSheet &opened = openSheet();
    EXPECT_TRUE(opened.isVisible());
    EXPECT_EQ(opened.windowModality(), Qt::WindowModal);
    // The sheet hangs on the settings window, so window modality blocks that window and not the
    // whole application.
    EXPECT_EQ(opened.parentWidget()->window(), coordinator->settingsWindow().window());
    EXPECT_EQ(opened.width(), 520);
    EXPECT_GE(opened.height(), 340);
    EXPECT_LE(opened.height(), 460);
    EXPECT_EQ(opened.content().page, Page::notice);
    // Opening the sheet asks the server for nothing; the first challenge request waits for the
    // send button.
    EXPECT_TRUE(accountClient->challengeRequests.empty());

    press(opened, Qt::Key_Escape);
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_EQ(sheet(), nullptr);
}

// Over the accessibility bus, as a screen reader lists a page's headings.
TEST_F(AccountDeletionSheetDesktopTest, TheNoticeAndCodeEntryTitlesAreHeadings)
{
    // Reads the tree afresh at each call, since the headings change with the page. An unreadable
    // tree gives an empty list, which fails the expectations below.
    const auto headings = [] {
        QStringList names;
        if (const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree()) {
            for (const AccessibilityBusNode *node : tree->all()) {
                if (node->roleName == u"heading"_s)
                    names.append(node->name);
            }
        }
        return names;
    };
    openSheet();
    EXPECT_TRUE(headings().contains(L10n::string(u"account.deletion.title")));
    reachCodeEntry();
    EXPECT_TRUE(headings().contains(L10n::string(u"account.deletion.verify.title")));
}

TEST_F(AccountDeletionSheetDesktopTest, TheCodeDeletesTheAccountOnlyOnceItHasSixDigits)
{
    openSheet();
    QPushButton *send = button(u"account.deletion.send-code"_s);
    send->click();
    // No events run between the click and these checks, so the waiting look is set within the
    // click itself; Cancel stays enabled during a first request.
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->accessibleName(), L10n::string(u"account.deletion.sending"));
    EXPECT_TRUE(button(u"account.deletion.cancel"_s)->isEnabled());
    // The field has the focus once the code entry is in place.
    accountClient->challengeReply.resolve(
        AccountDeletionChallengeReply {u"challenge000001"_s, 600, 60});
    ASSERT_TRUE(processEventsUntil([&] { return sheet()->content().page == Page::verification; }));
    processPendingEvents();
    EXPECT_EQ(sheet()->focusWidget(), &codeField());

    type(u"12 3-45"_s);
    // The filter drops the space and the hyphen, leaving five digits, one too few for the button
    // or the Return key.
    EXPECT_EQ(codeField().text(), u"12345"_s);
    EXPECT_FALSE(button(u"account.deletion.confirm"_s)->isEnabled());
    press(codeField(), Qt::Key_Return);
    EXPECT_EQ(model->accountDeletion().state().kind(), Kind::awaitingCode);

    type(u"67"_s);
    // Seven digits would result, 1234567, and the last is cut off.
    EXPECT_EQ(codeField().text(), u"123456"_s);
    EXPECT_TRUE(button(u"account.deletion.confirm"_s)->isEnabled());
    press(codeField(), Qt::Key_Return);
    EXPECT_EQ(model->accountDeletion().state().kind(), Kind::deleting);
    // The state is deleting at once, but the request reaches the client through the event loop, so
    // wait before reading deletions.
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->deletionReply.isWaiting(); }));
    ASSERT_EQ(accountClient->deletions.size(), 1u);
    EXPECT_EQ(accountClient->deletions.front().code, u"123456"_s);
    EXPECT_EQ(sheet()->content().page, Page::deleting);

    // While the server deletes, neither Escape nor the window's close button does anything.
    press(*sheet(), Qt::Key_Escape);
    // close() returns false when the window refuses its close event.
    EXPECT_FALSE(coordinator->settingsWindow().window()->close());
    EXPECT_EQ(model->accountDeletion().state().kind(), Kind::deleting);
    EXPECT_TRUE(sheet()->isVisible());

    // true means that the provider's own action is still needed, which shows as the Apple notice
    // below.
    accountClient->deletionReply.resolve(true);
    ASSERT_TRUE(processEventsUntil([&] { return sheet()->content().page == Page::success; }));
    // Signed out once the keyring has let the token go.
    EXPECT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedOut; }));
    EXPECT_TRUE(button<QWidget>(u"account.deletion.done"_s)->isVisible());
    EXPECT_TRUE(sheet()->content().showsAppleNotice);

    press(*sheet(), Qt::Key_Return);
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(AccountDeletionSheetDesktopTest, TheTimelineCountsDownToTheResendAndTheExpiry)
{
    openSheet();
    reachCodeEntry();
    // A full code is typed up front, so that later only the expiry can disable the delete button.
    type(u"123456"_s);
    EXPECT_EQ(countdown(), L10n::format(u"account.deletion.verify.resend_in", {u"60"_s}));
    EXPECT_FALSE(offersResend());
    clock.advance(1s);
    EXPECT_EQ(countdown(), L10n::format(u"account.deletion.verify.resend_in", {u"59"_s}));
    // The timeline's date, not the clock's, is what the page shows between ticks.
    clock.advance(500ms);
    EXPECT_EQ(countdown(), L10n::format(u"account.deletion.verify.resend_in", {u"59"_s}));
    // 1 + 0.5 + 57.5 seconds make 59 since the challenge, so one of the 60 is left; the next
    // second brings the resend.
    clock.advance(57500ms);
    EXPECT_EQ(countdown(), L10n::format(u"account.deletion.verify.resend_in", {u"1"_s}));
    clock.advance(1s);
    EXPECT_TRUE(offersResend());
    EXPECT_EQ(countdown(), QString());

    const QString expiry = L10n::string(u"account.deletion.verify.expiry");
    EXPECT_TRUE(button(u"account.deletion.confirm"_s)->isEnabled());
    // 60 seconds have passed, so this reaches 599 of the 600 the challenge lasts and the code
    // still counts; one second more ends it.
    clock.advance(539s);
    EXPECT_TRUE(button(u"account.deletion.confirm"_s)->isEnabled());
    clock.advance(1s);
    EXPECT_FALSE(button(u"account.deletion.confirm"_s)->isEnabled());
    press(codeField(), Qt::Key_Return);
    EXPECT_TRUE(accountClient->deletions.empty());
    EXPECT_EQ(L10n::string(u"account.deletion.verify.expiry"), expiry);
}

TEST_F(
    AccountDeletionSheetDesktopTest, AResendWaitsWithEverythingDisabledAndAFailedOneOffersItAgain)
{
    openSheet();
    reachCodeEntry();
    // Uses up the 60 seconds' wait, without which the resend would not be offered.
    clock.advance(60s);
    type(u"12"_s);
    button(u"account.deletion.resend"_s)->click();
    EXPECT_EQ(codeField().text(), QString());
    EXPECT_FALSE(codeField().isEnabled());
    EXPECT_FALSE(button(u"account.deletion.cancel"_s)->isEnabled());
    EXPECT_FALSE(button(u"account.deletion.confirm"_s)->isEnabled());
    EXPECT_EQ(sheet()->content().resend, AccountDeletionSheetContent::Resend::sending);
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->challengeReply.isWaiting(); }));
    // Escape belongs to the Cancel button, which waits with the rest.
    press(*sheet(), Qt::Key_Escape);
    EXPECT_EQ(model->accountDeletion().state().kind(), Kind::requestingCode);

    accountClient->challengeReply.resolve(QuilloAccountDeletionError::rateLimited);
    ASSERT_TRUE(processEventsUntil([&] { return model->accountDeletion().error().has_value(); }));
    EXPECT_EQ(errorLine(), L10n::string(u"account.deletion.error.rate_limited"));
    // The failed request brings no new wait, and that of the first challenge is over, so the
    // resend is back at once.
    EXPECT_TRUE(offersResend());
    EXPECT_TRUE(codeField().isEnabled());
}

TEST_F(AccountDeletionSheetDesktopTest, AFailedFirstSendStaysOnTheNoticeWithItsError)
{
    openSheet();
    button(u"account.deletion.send-code"_s)->click();
    accountClient->challengeReply.resolve(QuilloAccountDeletionError::network);
    ASSERT_TRUE(processEventsUntil([&] { return model->accountDeletion().error().has_value(); }));
    // With no challenge yet there is no code entry to return to, so the notice stays and can send
    // again.
    EXPECT_EQ(sheet()->content().page, Page::notice);
    EXPECT_EQ(errorLine(), L10n::string(u"account.deletion.error.network"));
    EXPECT_TRUE(button(u"account.deletion.send-code"_s)->isEnabled());
}

TEST_F(AccountDeletionSheetDesktopTest, AWrongCodeComesBackEmptyAndFocusedWithItsError)
{
    openSheet();
    reachCodeEntry();
    type(u"000000"_s);
    button(u"account.deletion.confirm"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->deletionReply.isWaiting(); }));
    accountClient->deletionReply.resolve(QuilloAccountDeletionError::invalidVerification);
    // The page was deleting until the answer, so its return to the code entry marks the refusal as
    // handled.
    ASSERT_TRUE(processEventsUntil([&] { return sheet()->content().page == Page::verification; }));
    processPendingEvents();
    EXPECT_EQ(codeField().text(), QString());
    EXPECT_EQ(sheet()->focusWidget(), &codeField());
    EXPECT_EQ(errorLine(), L10n::string(u"account.deletion.error.invalid_verification"));
}

TEST_F(AccountDeletionSheetDesktopTest, ATooManyAttemptsAnswerKeepsTheCode)
{
    openSheet();
    reachCodeEntry();
    type(u"000000"_s);
    button(u"account.deletion.confirm"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->deletionReply.isWaiting(); }));
    accountClient->deletionReply.resolve(QuilloAccountDeletionError::rateLimited);
    ASSERT_TRUE(processEventsUntil([&] { return sheet()->content().page == Page::verification; }));
    // Unlike a wrong code, this answer says nothing against the digits, so they stay for another
    // try.
    EXPECT_EQ(codeField().text(), u"000000"_s);
    EXPECT_EQ(errorLine(), L10n::string(u"account.deletion.error.rate_limited"));
}

TEST_F(AccountDeletionSheetDesktopTest, AnExpiredSessionClosesTheSheetAndSaysWhy)
{
    openSheet();
    reachCodeEntry();
    type(u"000000"_s);
    button(u"account.deletion.confirm"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->deletionReply.isWaiting(); }));
    accountClient->deletionReply.resolve(QuilloAccountDeletionError::sessionExpired);
    // Nothing may look at a page from here on, as button() and codeField() go through sheet(),
    // which is now null.
    ASSERT_TRUE(processEventsUntil([&] { return sheet() == nullptr; }));
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
    // With the sheet gone, the reason moves to the settings window's own message.
    EXPECT_EQ(
        model->settingsMessage().text, L10n::string(u"account.deletion.error.session_expired"));
}

TEST_F(AccountDeletionSheetDesktopTest, ASecondFlowAfterACancelStartsEmptyAndWithoutError)
{
    openSheet();
    reachCodeEntry();
    type(u"1234"_s);
    button(u"account.deletion.cancel"_s)->click();
    EXPECT_EQ(sheet(), nullptr);

    find<AccountPane>(QString())->deleteButton()->click();
    processPendingEvents();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->content().page, Page::notice);
    EXPECT_EQ(errorLine(), QString());
    // The field is reached through the pages and not the current one, so it can be read while the
    // notice shows.
    EXPECT_EQ(codeField().text(), QString());
}

} // namespace

// The sheet open on the code entry speaks a language chosen meanwhile, on every page, and keeps
// the page, the typed code and the focus.
TEST_F(AccountDeletionSheetDesktopTest, ALanguageChangeKeepsThePageTheCodeAndTheFocus)
{
    AccountDeletionSheet &opened = openSheet();
    reachCodeEntry();
    type(u"123"_s);
    ASSERT_EQ(opened.focusWidget(), &codeField());
    const QString englishCountdown = countdown();
    // An empty text would make the later comparison with the new language pass for nothing.
    ASSERT_FALSE(englishCountdown.isEmpty());

    model->setInterfaceLanguage(InterfaceLanguage::german);
    processPendingEvents();
    // Makes sure that the German texts are really in use; otherwise the comparisons with L10n
    // below would hold for a sheet left in English.
    ASSERT_NE(L10n::string(u"account.deletion.title"), u"Delete Your Account"_s);
    // The sheet must be translated in place: a rebuilt one would leave the reference taken at the
    // start stale.
    ASSERT_EQ(sheet(), &opened);
    EXPECT_EQ(opened.content().page, Page::verification);
    EXPECT_EQ(codeField().text(), u"123"_s);
    EXPECT_EQ(opened.focusWidget(), &codeField());

    EXPECT_EQ(opened.windowTitle(), L10n::string(u"account.deletion.title"));
    EXPECT_EQ(codeField().placeholderText(), L10n::string(u"account.deletion.verify.placeholder"));
    EXPECT_EQ(codeField().accessibleName(), L10n::string(u"account.deletion.verify.code"));
    EXPECT_EQ(button(u"account.deletion.confirm"_s)->text(), L10n::string(u"account.deletion.delete"));
    EXPECT_NE(countdown(), englishCountdown);
    EXPECT_EQ(countdown(), opened.content().resendCountdown);
    // findChildren() also returns the labels of hidden pages, so the notice, deleting and success
    // texts are checked while the code entry shows.
    QStringList shown;
    for (const QLabel *label : opened.findChildren<QLabel *>())
        shown.append(label->text());
    for (const char16_t *key : {u"account.deletion.verify.title", u"account.deletion.verify.expiry",
             u"account.deletion.notice.irreversible", u"account.deletion.deleting",
             u"account.deletion.success.detail"})
        EXPECT_TRUE(shown.contains(L10n::string(key))) << QString::fromUtf16(key).toStdString();
    EXPECT_TRUE(shown.contains(
        L10n::format(u"account.deletion.verify.sent", {model->accountSession().email()})));
    EXPECT_TRUE(opened.findChild<QWidget *>(u"account.deletion.deleting"_s)
            ->accessibleName()
            .startsWith(L10n::string(u"account.deletion.deleting")));
}
