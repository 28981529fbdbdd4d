/*
 * Runs whole AppModels against fake keyring, account server, dependent services, network and
 * clock, and checks how the account state moves at launch, sign-out, refusal and retry. A helper
 * brings a model to its starting state; the test then resolves the server's waiting reply or
 * changes a fake, runs the event loop until the status moves, and reads both the model and the
 * fakes. The fakes belong to the fixture and are shared by the models of a looping test, so
 * tokens, failures and counters have to be set again between cases. Time moves when a test
 * advances the clock, so a retry delay never runs out by itself.
 */
#include "App/AppModel.h"

#include "Backend/AsyncTokenStore.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"
#include "Support/LingeringWork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace Quillo {

class AppModelAccountTest : public AppModelFixture
{
protected:
    // A started model whose launch restore waits for the server's answer.
    std::unique_ptr<AppModel> startRestoring()
    {
        // The launch restore reads this token, so it has to be in the keyring before the model
        // starts.
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        // The qualified name is needed: this class's function of the same name hides the
        // fixture's, which takes the model to start.
        AppModelFixture::startRestoring(*model);
        return model;
    }

    // A started model without a stored token, after its launch restore.
    std::unique_ptr<AppModel> startSignedOut()
    {
        // The wait below ends with the first session update of the launch. An update left over
        // from an earlier model would end it at once. The keyring is not emptied here, so the
        // caller must see that it holds no token.
        historyStore->sessions.clear();
        auto model = makeModel();
        model->start();
        EXPECT_TRUE(processEventsUntil([this] { return !historyStore->sessions.empty(); }));
        return model;
    }

    // A started model signed in as Ada after a successful restore.
    std::unique_ptr<AppModel> startSignedIn()
    {
        // A successful restore saves the server's new token over this one, so tests that start
        // from here find "fresh-token" in the keyring.
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        AppModelFixture::startSignedIn(*model);
        return model;
    }

    // A started model whose launch restore could not reach the backend: expired, the texts of
    // an earlier sign-in as Grace kept, a second refresh waiting for its delay.
    std::unique_ptr<AppModel> startUnreachable()
    {
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        // Gives the model texts before the restore runs. The network failure below leaves them
        // standing, which lets a test tell kept texts from cleared ones.
        model->applyAccountSession(
            accountSession(u"old-token"_s, u"Grace"_s), QuilloAccountStatus::signedIn, false);
        AppModelFixture::startRestoring(*model);
        // The kind of error matters: a network failure keeps the token and arms another attempt,
        // while a 401 would delete the token and end the matter.
        accountClient->refreshReply.resolve(QuilloAccountError::network);
        EXPECT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));
        return model;
    }

    // Advances the clock by `by`; true when another refresh is asked for. A refresh starts with
    // a keyring read on the keyring's one worker thread: one expected is waited for; for one not
    // expected, a read of the test's own is queued behind whatever the model queued, and once it
    // is back, so is every read queued before it.
    bool refreshesAfter(std::chrono::nanoseconds by, bool expected)
    {
        // Taken before the clock moves, so that refreshes asked for earlier, the launch's own
        // included, do not count as the new one.
        const auto before = accountClient->refreshedTokens.size();
        clock.advance(by);
        // The expectation only picks the way to wait. The result is measured in both branches, so
        // a wrong expectation comes back as the opposite value and fails in the caller.
        if (expected)
            return processEventsUntil(
                [&] { return accountClient->refreshedTokens.size() > before; });
        // Lets a delay that has just run out queue its keyring read first; the test's own read
        // would otherwise not stand behind it.
        processPendingEvents();
        (void)runTask(asyncKeychain.lock()->readAuthToken());
        // The reads are back by now, but what the model does with their results still has to run
        // on this thread, and that is where a refresh would be asked for.
        processPendingEvents();
        return accountClient->refreshedTokens.size() > before;
    }

    // Without an account the initials fall back to "Q" and are not empty, so cleared texts cannot
    // be recognized by three empty strings.
    void expectSignedOutTexts(const AppModel &model)
    {
        EXPECT_EQ(model.accountSession().name(), QString());
        EXPECT_EQ(model.accountSession().email(), QString());
        EXPECT_EQ(model.accountSession().initials(), u"Q"_s);
    }

    // Covers the three services that hold account data. The speech keys have no token after a mere
    // launch either, so their line says little unless a dictation came before.
    void expectDependentsWithoutSession()
    {
        EXPECT_FALSE(historyStore->currentSession());
        EXPECT_FALSE(vocabularyStore->currentSession());
        EXPECT_FALSE(leaseManager->authToken);
    }
};

} // namespace Quillo

namespace {

// The reply is held back at first, so that the restoring state can be seen before the session
// arrives. Success then has to reach the keyring, the texts and the services together.
TEST_F(AppModelAccountTest, SuccessfulRestoreStoresTheNewTokenAndHandsTheSessionToEveryService)
{
    const auto model = startRestoring();
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::restoring);
    EXPECT_TRUE(accountClient->refreshedTokens == std::vector {u"stored-token"_s});

    // The same value serves as the reply and as the yardstick below: history and vocabulary must
    // receive the whole session, not just its token.
    const auto ada = accountSession(u"fresh-token"_s, u"Ada"_s);
    accountClient->refreshReply.resolve(ada);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));

    EXPECT_EQ(model->accountSession().name(), u"Ada"_s);
    EXPECT_EQ(model->accountSession().email(), u"ada@example.com"_s);
    EXPECT_EQ(model->accountSession().initials(), u"A"_s);
    EXPECT_TRUE(keychain->token == u"fresh-token"_s);
    // The first dictation hands the token to the speech keys; a launch alone asks for none.
    EXPECT_FALSE(leaseManager->authToken);
    EXPECT_TRUE(historyStore->currentSession() == ada);
    EXPECT_TRUE(vocabularyStore->currentSession() == ada);
    EXPECT_FALSE(model->settingsMessage().text);
    EXPECT_TRUE(model->accountSession().canChange());
    // The launch's own restore: its windows come forward.
    EXPECT_FALSE(model->accountSession().changedInBackground());
}

// A refused token is useless and goes, together with the texts. After the other failures it may
// still be good, so token and texts stay. The status is expired either way, and the services lose
// the session either way.
TEST_F(AppModelAccountTest, FailedRestoreExpiresAndDeletesTheTokenOnlyWhenTheServerRefusedIt)
{
    struct Case
    {
        const char *label;
        Result<QuilloAccountSession, QuilloAccountError> reply;
        // Used where the server accepts the token but the keyring will not take the new one. The
        // model must then not count as signed in, and the old token stays.
        std::optional<KeychainStoreError> saveFailure;
        // Decides the expected texts as well: Grace's where the token is kept, none where it is
        // deleted.
        bool tokenKept;
    };
    const Case cases[] {
        {"401", QuilloAccountError::unauthorized, std::nullopt, false},
        {"403", QuilloAccountError::forbidden, std::nullopt, false},
        {"time-out", QuilloAccountError::network, std::nullopt, true},
        {"server error", QuilloAccountError::server, std::nullopt, true},
        {"unreadable reply", QuilloAccountError::invalidResponse, std::nullopt, true},
        {"new token not saved", accountSession(u"fresh-token"_s, u"Ada"_s), lockedKeyring, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Put back for each case, because the 401 and 403 cases delete it.
        keychain->token = u"stored-token"_s;
        keychain->saveFailure = testCase.saveFailure;
        historyStore->sessions.clear();
        // Texts on screen from earlier, to see whether the restore keeps them.
        auto model = makeModel();
        model->applyAccountSession(
            accountSession(u"old-token"_s, u"Grace"_s), QuilloAccountStatus::signedIn, false);
        AppModelFixture::startRestoring(*model);
        accountClient->refreshReply.resolve(testCase.reply);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));

        // Read without further waiting: by the time a refused restore shows expired, the deletion
        // must already have happened.
        EXPECT_EQ(keychain->token.has_value(), testCase.tokenKept);
        if (testCase.tokenKept) {
            EXPECT_TRUE(keychain->token == u"stored-token"_s);
            EXPECT_EQ(model->accountSession().name(), u"Grace"_s);
            EXPECT_EQ(model->accountSession().email(), u"grace@example.com"_s);
            EXPECT_EQ(model->accountSession().initials(), u"G"_s);
        } else {
            expectSignedOutTexts(*model);
        }
        // Kept texts never keep the services signed in.
        expectDependentsWithoutSession();
        // A launch restore that fails is not something the user asked for in the settings, so no
        // message appears there.
        EXPECT_FALSE(model->settingsMessage().text);
        EXPECT_TRUE(model->accountSession().canChange());
    }
}

// With no token to offer there is nothing to refresh, so the model ends as signed out and not as
// expired. An empty token counts as none, and so does one that the keyring cannot hand over.
TEST_F(AppModelAccountTest, RestoreWithoutAUsableTokenSignsOutWithoutAskingTheServer)
{
    struct Case
    {
        const char *label;
        std::optional<QString> token;
        // The token stays in the fake beside the failure, so the test can tell an item that was
        // not read from one that was deleted.
        std::optional<KeychainStoreError> readFailure;
    };
    const Case cases[] {
        {"no token", std::nullopt, std::nullopt},
        {"empty token", u""_s, std::nullopt},
        {"locked keyring", u"stored-token"_s, lockedKeyring},
        {"undecodable item", u"stored-token"_s, KeychainStoreError::invalidData()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        keychain->token = testCase.token;
        keychain->readFailure = testCase.readFailure;
        historyStore->sessions.clear();
        const auto model = makeModel();
        model->start();
        ASSERT_TRUE(processEventsUntil([this] { return !historyStore->sessions.empty(); }));
        // A late refresh or deletion would show up only after the queued work has run, so the
        // checks that nothing happened come after it.
        settle();

        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
        EXPECT_TRUE(accountClient->refreshedTokens.empty());
        // An item that could not be read is left for the next launch, never deleted.
        EXPECT_EQ(keychain->deletes, 0);
        EXPECT_TRUE(keychain->token == testCase.token);
        expectSignedOutTexts(*model);
        expectDependentsWithoutSession();
        EXPECT_FALSE(model->settingsMessage().text);
    }
}

// The reply is a 401 because that is the one with the most to undo: if it were still heeded, it
// would expire the account and delete the token.
TEST_F(AppModelAccountTest, RestoreCancelledByTerminationChangesNothing)
{
    const auto model = startRestoring();
    // Compared by number and not by content, so that even an update repeating the same session
    // would be noticed.
    const auto updates = historyStore->sessions.size();
    model->prepareForTermination();
    accountClient->refreshReply.resolve(QuilloAccountError::unauthorized);
    settle();

    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::restoring);
    EXPECT_EQ(historyStore->sessions.size(), updates);
    EXPECT_EQ(keychain->deletes, 0);
    EXPECT_TRUE(keychain->token == u"stored-token"_s);
}

// The sign-out shows its result only after the keyring has answered, hence the wait for the
// status. Token, texts, services and message are then checked in one go.
TEST_F(AppModelAccountTest, SignOutDeletesTheTokenAndSignsEveryServiceOut)
{
    const auto model = startSignedIn();
    model->signOut();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedOut; }));

    EXPECT_FALSE(keychain->token);
    expectSignedOutTexts(*model);
    expectDependentsWithoutSession();
    EXPECT_EQ(model->settingsMessage().text, L10n::string(u"account.message.signed_out"));
    EXPECT_TRUE(model->settingsMessage().isSuccess);
    EXPECT_FALSE(model->accountSession().authenticationPending());
    EXPECT_FALSE(model->accountSession().authenticationMethod());
}

// A user who signed out stays signed out: when the quit gives up the sign-out's deletion (the
// keyring never answers), the next launch shows the sign-in screen without asking the backend
// and deletes the token. A deletion the keyring refused before the quit kept the user signed in,
// as the settings said: the next launch restores the session.
TEST_F(AppModelAccountTest, ASignOutTheQuitGaveUpStaysSignedOutAtTheNextLaunch)
{
    using namespace std::chrono_literals;
    const struct
    {
        const char *name;
        // True makes the deletion never return, so the quit has to give it up. False makes it fail
        // at once, and the model reports that before the quit begins.
        bool keyringHangs;
    } cases[] = {
        {"a keyring that never answers", true},
        {"a keyring that refuses", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        keychain = std::make_shared<FakeAuthTokenStore>();
        auto model = startSignedIn();
        keychain->deletesHang = c.keyringHangs;
        if (!c.keyringHangs)
            keychain->deleteFailure = lockedKeyring;
        model->signOut();
        // Each branch waits for its own stage: the hanging deletion must have reached the keyring,
        // and the refused one must have been reported. A quit before that would meet a different
        // situation.
        if (c.keyringHangs)
            ASSERT_TRUE(processEventsUntil([this] { return keychain->deleteWaiting.load(); }));
        else
            ASSERT_TRUE(
                processEventsUntil([&] { return model->settingsMessage().text.has_value(); }));

        model->prepareForTermination();
        bool quit = false;
        // The callback comes when the lingering work is done or when one second has passed on the
        // test's clock, whichever is first.
        LingeringWork::shared().whenDone(clock, 1s, [&quit] { quit = true; });
        // Only the hanging deletion needs the deadline. In the refused case the clock stands
        // still, so the quit has to come from the work having ended.
        if (c.keyringHangs) {
            processPendingEvents();
            clock.advance(1s);
        }
        ASSERT_TRUE(processEventsUntil([&quit] { return quit; }));
        model.reset();
        endKeyringStore();
        // The token is left behind in both cases, and the next keyring is filled the same way in
        // both. What tells the two launches apart must therefore have been remembered outside the
        // keyring.
        ASSERT_TRUE(keychain->token == u"fresh-token"_s);

        // The next launch, with a keyring that answers and holds the token the sign-out left.
        keychain = std::make_shared<FakeAuthTokenStore>();
        keychain->token = u"fresh-token"_s;
        // The account client lives on across both launches, so the second launch is judged by the
        // growth of its list and not by the list being empty.
        const auto refreshes = accountClient->refreshedTokens.size();
        model = makeModel();
        if (c.keyringHangs) {
            AppModelFixture::startSignedOut(*model);
            EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
            EXPECT_EQ(accountClient->refreshedTokens.size(), refreshes);
            EXPECT_FALSE(keychain->token);
            // Exactly one deletion: the new store counts from zero, so this one belongs to the
            // second launch, which finishes what the quit gave up.
            EXPECT_EQ(keychain->deletes, 1);
            expectSignedOutTexts(*model);
            expectDependentsWithoutSession();
        } else {
            AppModelFixture::startRestoring(*model);
            EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::restoring);
            EXPECT_TRUE(accountClient->refreshedTokens.back() == u"fresh-token"_s);
            EXPECT_TRUE(keychain->token == u"fresh-token"_s);
            EXPECT_EQ(keychain->deletes, 0);
        }
        model.reset();
        dictation.reset();
    }
}

// Signing out while the token stays in the keyring would be undone by the next launch, so a
// refused deletion has to leave the account and the services as they were.
TEST_F(AppModelAccountTest, SignOutThatCannotDeleteTheTokenStaysSignedInAndSaysWhy)
{
    const auto model = startSignedIn();
    // These values are taken before the sign-out. If they are unchanged afterwards, no service was
    // signed out even for a moment, which the final session alone would not show.
    const auto updates = historyStore->sessions.size();
    const auto invalidations = leaseManager->invalidations;
    const auto speechToken = leaseManager->authToken;
    keychain->deleteFailure = lockedKeyring;
    model->signOut();
    ASSERT_TRUE(processEventsUntil([&] { return model->settingsMessage().text.has_value(); }));

    // The message is the keyring error's own text, so the user learns what stood in the way.
    EXPECT_EQ(model->settingsMessage().text, localizedDescription(lockedKeyring));
    EXPECT_FALSE(model->settingsMessage().isSuccess);
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedIn);
    EXPECT_EQ(model->accountSession().name(), u"Ada"_s);
    EXPECT_TRUE(keychain->token == u"fresh-token"_s);
    EXPECT_EQ(historyStore->sessions.size(), updates);
    EXPECT_EQ(leaseManager->invalidations, invalidations);
    EXPECT_TRUE(leaseManager->authToken == speechToken);
}

// canChange() and the operations themselves must agree: where it is false, both signOut() and
// signIn() have to do nothing. A failed dictation does not block, while one that is connecting,
// listening or finishing does.
TEST_F(AppModelAccountTest, AccountOperationsAreRefusedWhileAnotherRunsOrTheModelTerminates)
{
    struct Case
    {
        const char *label;
        // A function rather than a finished model, because the model may be made only after the
        // loop has reset the keyring and its counter.
        std::function<std::unique_ptr<AppModel>()> arrange;
        bool allowed;
    };
    const Case cases[] {
        {"signed in", [this] { return startSignedIn(); }, true},
        {"signed out", [this] { return startSignedOut(); }, true},
        {"expired",
            [this] {
                // This expired model has another attempt waiting for its delay; a pending retry
                // must not block the user's own change.
                auto model = startRestoring();
                accountClient->refreshReply.resolve(QuilloAccountError::network);
                processEventsUntil([&] {
                    return model->accountSession().status() == QuilloAccountStatus::expired;
                });
                return model;
            },
            true},
        {"after a failed dictation",
            [this] {
                auto model = startSignedIn();
                setPhase(DictationPhase::failed(u"No microphone"_s));
                return model;
            },
            true},
        {"restoring", [this] { return startRestoring(); }, false},
        {"connecting",
            [this] {
                auto model = startSignedIn();
                setPhase(DictationPhase::connecting());
                return model;
            },
            false},
        {"listening",
            [this] {
                auto model = startSignedIn();
                setPhase(DictationPhase::listening());
                return model;
            },
            false},
        {"finishing",
            [this] {
                auto model = startSignedIn();
                setPhase(DictationPhase::finishing());
                return model;
            },
            false},
        {"recording start-up",
            [this] {
                auto model = startSignedIn();
                prepareRecordingStartup(*model);
                return model;
            },
            false},
        {"terminating",
            [this] {
                auto model = startSignedIn();
                model->prepareForTermination();
                return model;
            },
            false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Lets the task of the previous case's model end.
        settle();
        // The signed-out case needs an empty keyring, and its helper does not empty it. The
        // helpers that need a token store one themselves.
        keychain->token.reset();
        // The allowed cases count deletions, which would otherwise be held against the refused
        // cases after them.
        keychain->deletes = 0;
        const auto model = testCase.arrange();
        // The refused cases do not share one status, for example restoring and signed in, so each
        // is compared with its own value from before.
        const auto status = model->accountSession().status();
        EXPECT_EQ(model->accountSession().canChange(), testCase.allowed);

        model->signOut();
        if (testCase.allowed) {
            // Holds for the model that was signed out already, too: a sign-out there still ends
            // with a message.
            EXPECT_TRUE(
                processEventsUntil([&] { return model->settingsMessage().text.has_value(); }));
            EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedOut);
            continue;
        }
        // Both operations are tried before the loop settles, so the checks below speak for the two
        // of them.
        model->signIn(QuilloAuthenticationMethod::google);
        settle();
        // Refused silently: nothing deleted or asked, nothing shown, nothing changed.
        EXPECT_EQ(keychain->deletes, 0);
        EXPECT_TRUE(accountClient->transactionRequests.empty());
        EXPECT_FALSE(model->settingsMessage().text);
        EXPECT_EQ(model->accountSession().status(), status);
        EXPECT_FALSE(model->accountSession().authenticationMethod());
    }
}

// Unlike the user's own sign-out, this one does not depend on the keyring. The server no longer
// accepts the token, so the account expires even if the deletion is refused.
TEST_F(AppModelAccountTest, UnauthorizedSignsOutLocallyInAnyState)
{
    struct Case
    {
        const char *label;
        bool signedIn;
        std::optional<KeychainStoreError> deleteFailure;
    };
    const Case cases[] {
        {"signed in", true, std::nullopt},
        {"already signed out", false, std::nullopt},
        {"keyring refuses the deletion", true, lockedKeyring},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        keychain->token.reset();
        keychain->deleteFailure.reset();
        keychain->deletes = 0;
        const auto model = testCase.signedIn ? startSignedIn() : startSignedOut();
        // Set after the model has reached its starting state, so that the refusal meets the
        // deletion under test.
        keychain->deleteFailure = testCase.deleteFailure;

        // No events are processed before the checks that follow, so status, texts, services and
        // message have to change within the signal itself.
        Q_EMIT leaseManager->unauthorized();
        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
        expectSignedOutTexts(*model);
        expectDependentsWithoutSession();
        EXPECT_EQ(model->settingsMessage().text, L10n::string(u"account.error.unauthorized"));
        EXPECT_FALSE(model->settingsMessage().isSuccess);

        // The counter also goes up for a deletion that the keyring refuses; otherwise the third
        // case would never get past this wait.
        ASSERT_TRUE(processEventsUntil([this] { return keychain->deletes > 0; }));
        EXPECT_EQ(keychain->token.has_value(), testCase.deleteFailure.has_value());
    }
}

// The vocabulary store is a second source of the same signal and must lead to the same local
// sign-out as the speech keys.
TEST_F(AppModelAccountTest, AVocabularyRequestRefusedSignsOutLocally)
{
    const auto model = startSignedIn();
    Q_EMIT vocabularyStore->unauthorized();
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
    expectDependentsWithoutSession();
    EXPECT_EQ(model->settingsMessage().text, L10n::string(u"account.error.unauthorized"));
    ASSERT_TRUE(processEventsUntil([this] { return keychain->deletes > 0; }));
}

TEST_F(AppModelAccountTest, ARestoreThatCouldNotReachTheBackendTriesAgainWithBackOff)
{
    using namespace std::chrono_literals;
    const auto model = startUnreachable();
    // Each delay counts from the failure before it. It grows from 5 s to 300 s, and the second 300
    // s shows that it then stays there.
    const std::chrono::seconds delays[] {5s, 15s, 60s, 300s, 300s};
    for (const auto delay : delays) {
        SCOPED_TRACE(testing::Message() << delay.count() << " s");
        // Checks both sides of the limit: for the first delay nothing happens at 4.999 s, and one
        // millisecond more brings the refresh at 5 s.
        EXPECT_FALSE(refreshesAfter(delay - 1ms, false));
        ASSERT_TRUE(refreshesAfter(1ms, true));
        EXPECT_EQ(accountClient->refreshedTokens.back(), u"stored-token"_s);
        // Still what a restore that failed leaves: expired, the texts kept, no dependents.
        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
        EXPECT_EQ(model->accountSession().name(), u"Grace"_s);
        expectDependentsWithoutSession();
        EXPECT_TRUE(model->accountSession().canChange());
        accountClient->refreshReply.resolve(QuilloAccountError::network);
        // The failure arms the next delay, so it has to be handled completely before the next
        // round moves the clock.
        settle();
    }

    ASSERT_TRUE(refreshesAfter(300s, true));
    const auto ada = accountSession(u"fresh-token"_s, u"Ada"_s);
    accountClient->refreshReply.resolve(ada);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));
    EXPECT_EQ(model->accountSession().name(), u"Ada"_s);
    EXPECT_TRUE(keychain->token == u"fresh-token"_s);
    EXPECT_FALSE(leaseManager->authToken);
    EXPECT_TRUE(historyStore->currentSession() == ada);
    EXPECT_TRUE(vocabularyStore->currentSession() == ada);
    EXPECT_FALSE(model->settingsMessage().text);
    // Nobody asked for it: nothing comes forward for it.
    EXPECT_TRUE(model->accountSession().changedInBackground());
    // An hour is far beyond the longest delay of 300 s, so a retry still armed after the success
    // would show.
    EXPECT_FALSE(refreshesAfter(1h, false));

    // The next change is the user's own again.
    model->signOut();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedOut; }));
    EXPECT_FALSE(model->accountSession().changedInBackground());
}

// Keeping the token does not imply another attempt: an unreadable reply and an unsaved token keep
// it, as the earlier test shows, and still bring no retry.
TEST_F(AppModelAccountTest, OnlyARestoreThatCouldNotReachTheBackendTriesAgain)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char *label;
        Result<QuilloAccountSession, QuilloAccountError> reply;
        std::optional<KeychainStoreError> saveFailure;
        bool triesAgain;
    };
    const Case cases[] {
        {"time-out or no connection", QuilloAccountError::network, std::nullopt, true},
        {"server unavailable", QuilloAccountError::server, std::nullopt, true},
        {"401", QuilloAccountError::unauthorized, std::nullopt, false},
        {"403", QuilloAccountError::forbidden, std::nullopt, false},
        {"unreadable reply", QuilloAccountError::invalidResponse, std::nullopt, false},
        {"new token not saved", accountSession(u"fresh-token"_s, u"Ada"_s), lockedKeyring, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        keychain->saveFailure = testCase.saveFailure;
        accountClient->refreshedTokens.clear();
        const auto model = startRestoring();
        accountClient->refreshReply.resolve(testCase.reply);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));

        // Five seconds is the first delay. The flag goes in to choose the way to wait and is then
        // compared with what was really seen.
        EXPECT_EQ(refreshesAfter(5s, testCase.triesAgain), testCase.triesAgain);
        // Ends this model's work before the next case moves the clock they share.
        model->prepareForTermination();
        settle();
    }
}

TEST_F(AppModelAccountTest, TheNetworkComingBackBringsTheNextRefreshAtOnceAndTheDelaysRunAnyway)
{
    using namespace std::chrono_literals;
    const auto model = startUnreachable();
    // After a restore that could not reach the backend the model watches the network; the state
    // changes below rely on that.
    ASSERT_TRUE(network->watching);

    // Online all along: the delay decides.
    network->set(NetworkReachability::State::online);
    // Reporting online without having been offline is no comeback, so it brings no refresh.
    EXPECT_FALSE(refreshesAfter(0s, false));

    // Gone and back before the delay ends.
    network->set(NetworkReachability::State::offline);
    EXPECT_FALSE(refreshesAfter(1s, false));
    network->set(NetworkReachability::State::online);
    // Only 1 s of the 5 s has passed, and the clock does not move here: the change from offline to
    // online is what brings the refresh.
    ASSERT_TRUE(refreshesAfter(0s, true));
    accountClient->refreshReply.resolve(QuilloAccountError::network);
    settle();
    // The delay it replaced is gone: the next one is the second.
    EXPECT_FALSE(refreshesAfter(15s - 1ms, false));

    // The desktop may be wrong about the network: the delay still brings the attempt.
    network->set(NetworkReachability::State::offline);
    // The last millisecond completes the 15 s while the network is still reported as offline.
    ASSERT_TRUE(refreshesAfter(1ms, true));
    accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
    EXPECT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));
}

// Each change must cancel both ways to another attempt, the delay and the return of the network,
// or an old retry could overwrite what the user or the server has decided since.
TEST_F(AppModelAccountTest, AnotherAccountChangeEndsTheRetries)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char *label;
        std::function<void(AppModel &)> change;
        QuilloAccountStatus status;
    };
    const Case cases[] {
        {"sign-out", [](AppModel &model) { model.signOut(); }, QuilloAccountStatus::signedOut},
        {"a 401 from a service", [this](AppModel &) { Q_EMIT leaseManager->unauthorized(); },
            QuilloAccountStatus::expired},
        {"a sign-in", [](AppModel &model) { model.signIn(QuilloAuthenticationMethod::google); },
            QuilloAccountStatus::submitting},
        {"a retry answered 401",
            [this](AppModel &) {
                // Here the change is the outcome of a retry itself, so the first delay has to run
                // out before the 401 can be given.
                ASSERT_TRUE(refreshesAfter(5s, true));
                accountClient->refreshReply.resolve(QuilloAccountError::unauthorized);
            },
            QuilloAccountStatus::expired},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        keychain->deletes = 0;
        const auto model = startUnreachable();
        testCase.change(*model);
        // An expiry without a usable token clears the texts once the keyring has deleted it.
        ASSERT_TRUE(processEventsUntil([&] {
            // The model is already expired when the change begins, so the status alone would end
            // the wait before anything had happened. Grace's name disappearing marks the new
            // expiry.
            return model->accountSession().status() == testCase.status
                && (testCase.status != QuilloAccountStatus::expired
                    || model->accountSession().name().isEmpty());
        }));
        settle();
        // A network that comes back changes nothing either.
        network->set(NetworkReachability::State::offline);
        network->set(NetworkReachability::State::online);

        // Longer than any delay of the back-off, so neither the delay nor the network change just
        // made can have left an attempt behind.
        EXPECT_FALSE(refreshesAfter(1h, false));
        model->prepareForTermination();
        settle();
        // The network fake is shared, so the next case must not begin with a model that already
        // sees it online.
        network->set(NetworkReachability::State::unknown);
    }
}

} // namespace
