/*
 * Tests account deletion through the app model, from the notice over the emailed code to the
 * deleted account. The fixture's fakes stand in for the account service, keyring and stores, and a
 * test clock supplies the times. A test brings the model to a stage with the helpers, resolves the
 * waiting fake reply with a value or an error, and runs the event loop until the state shows it.
 * Beside the state, the tests follow the input reset revision, a counter whose rise means that the
 * typed code is to be cleared.
 */
#include "App/AppModel.h"

#include "Fakes/AppModelFixture.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <functional>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = QuilloAccountDeletionState::Kind;

// The code expires 600 seconds after the reply and may be sent again after 60; the clock steps of
// 59, 1 and 60 seconds below are measured against the latter.
AccountDeletionChallengeReply challengeReply(const QString &id = u"challenge000001"_s)
{
    return {id, 600, 60};
}

} // namespace

namespace Quillo {

// Each helper takes the model one stage further: awaitCode() runs requestFirstCode() itself, while
// confirm() expects a model that awaitCode() has already brought to the code entry.
class AppModelAccountDeletionTest : public AppModelFixture
{
protected:
    // A started model signed in as Ada.
    std::unique_ptr<AppModel> startSignedIn()
    {
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        // The qualification is needed: this method hides the fixture's method of the same name,
        // which takes the model.
        AppModelFixture::startSignedIn(*model);
        return model;
    }

    // Opens the notice and asks for a code, leaving the request waiting for its reply.
    void requestFirstCode(AppModel &model)
    {
        model.beginAccountDeletion();
        model.requestAccountDeletionCode(clock.now());
        ASSERT_TRUE(processEventsUntil([&] { return accountClient->challengeReply.isWaiting(); }));
    }

    // Takes `model` to the code entry, the challenge dated now; returns that challenge.
    ActiveAccountDeletionChallenge awaitCode(AppModel &model)
    {
        requestFirstCode(model);
        accountClient->challengeReply.resolve(challengeReply());
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // helper has one to return.
        EXPECT_TRUE(processEventsUntil(
            [&] { return model.accountDeletion().state().kind() == Kind::awaitingCode; }));
        // After a failed wait there may be no challenge; the empty one lets the test go on to
        // report its failures instead of reading an empty optional.
        return model.accountDeletion().state().challenge().value_or(
            ActiveAccountDeletionChallenge {});
    }

    // Confirms a well-formed code and waits until the delete call waits for its reply.
    void confirm(AppModel &model)
    {
        // The leading zero shows that the code travels as text: read as a number, it would reach
        // the client as 12345.
        model.confirmAccountDeletion(u"012345"_s, clock.now());
        ASSERT_TRUE(processEventsUntil([&] { return accountClient->deletionReply.isWaiting(); }));
    }

    // The deletion ended for want of a valid session.
    void expectSessionExpired(const AppModel &model)
    {
        // The flow is already idle here, so the reason appears in the settings message and not as
        // an error of the deletion.
        EXPECT_EQ(model.accountDeletion().state(), QuilloAccountDeletionState::idle());
        EXPECT_FALSE(model.accountDeletion().error());
        EXPECT_EQ(model.accountSession().status(), QuilloAccountStatus::expired);
        EXPECT_EQ(model.accountSession().name(), QString());
        EXPECT_TRUE(model.settingsMessage().text
            == L10n::string(u"account.deletion.error.session_expired"));
        EXPECT_FALSE(model.settingsMessage().isSuccess);
    }
};

} // namespace Quillo

namespace {

TEST_F(AppModelAccountDeletionTest, BeginOpensTheNoticeOnlyWhenTheAccountMayChange)
{
    const auto model = startSignedIn();
    model->beginAccountDeletion();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::notice());
    // A new model starts at 0, as the signed-out one below shows, so opening the notice counts as
    // one reset.
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), 1);
    EXPECT_FALSE(model->accountDeletion().canBegin());
    // Opening the notice sends nothing; the code is requested in a step of its own.
    EXPECT_TRUE(accountClient->challengeRequests.empty());

    // A second begin while the notice is open changes nothing.
    model->beginAccountDeletion();
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), 1);

    // The token goes before the second model is built, so that model never had an account to
    // delete.
    keychain->token.reset();
    const auto signedOut = makeModel();
    EXPECT_FALSE(signedOut->accountDeletion().canBegin());
    signedOut->beginAccountDeletion();
    EXPECT_EQ(signedOut->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_EQ(signedOut->accountDeletion().inputResetRevision(), 0);
}

TEST_F(AppModelAccountDeletionTest, ACodeReplyDatesTheChallengeFromTheClock)
{
    const auto model = startSignedIn();
    requestFirstCode(*model);
    // There is no earlier challenge to fall back on, hence nullopt; a resend carries the old one
    // here.
    EXPECT_EQ(
        model->accountDeletion().state(), QuilloAccountDeletionState::requestingCode(std::nullopt));
    ASSERT_EQ(accountClient->challengeRequests.size(), 1u);
    // The request uses the fresh token, not the stored one that the keychain held before the
    // start.
    EXPECT_EQ(accountClient->challengeRequests[0].first, u"fresh-token"_s);
    EXPECT_EQ(accountClient->challengeRequests[0].second, L10n::currentLanguageCode());

    // The three seconds tell the two possible starting points apart: the code must expire 600
    // seconds after the answer, which is 603 after the request.
    clock.advance(3s);
    const QDateTime answeredAt = clock.now();
    accountClient->challengeReply.resolve(challengeReply());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountDeletion().state().kind() == Kind::awaitingCode; }));
    EXPECT_EQ(model->accountDeletion().state(),
        QuilloAccountDeletionState::awaitingCode(
            {u"challenge000001"_s, answeredAt.addSecs(600), answeredAt.addSecs(60)}));
    EXPECT_FALSE(model->accountDeletion().error());
}

TEST_F(AppModelAccountDeletionTest, FailedCodeRequestsReturnWhereTheyCameFrom)
{
    const auto model = startSignedIn();
    requestFirstCode(*model);
    accountClient->challengeReply.resolve(QuilloAccountDeletionError::network);
    ASSERT_TRUE(processEventsUntil([&] { return model->accountDeletion().error().has_value(); }));
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::notice());
    EXPECT_EQ(model->accountDeletion().error(), QuilloAccountDeletionError::network);

    // A send from the notice clears the error; a failed resend keeps the old challenge.
    model->requestAccountDeletionCode(clock.now());
    // Cleared at once, before any event runs. Later waits for an error rely on this, as an old
    // error left standing would satisfy them immediately.
    EXPECT_FALSE(model->accountDeletion().error());
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->challengeReply.isWaiting(); }));
    accountClient->challengeReply.resolve(challengeReply());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountDeletion().state().kind() == Kind::awaitingCode; }));
    // A copy, taken before the resend, to compare with the challenge that the failure must bring
    // back.
    const auto challenge = *model->accountDeletion().state().challenge();

    // Sixty seconds reach the retry time exactly; any less and the resend would be ignored, with
    // no reply to wait for.
    clock.advance(60s);
    model->requestAccountDeletionCode(clock.now());
    ASSERT_TRUE(processEventsUntil([&] { return accountClient->challengeReply.isWaiting(); }));
    accountClient->challengeReply.resolve(QuilloAccountDeletionError::unavailable);
    ASSERT_TRUE(processEventsUntil([&] { return model->accountDeletion().error().has_value(); }));
    EXPECT_EQ(
        model->accountDeletion().state(), QuilloAccountDeletionState::awaitingCode(challenge));
    EXPECT_EQ(model->accountDeletion().error(), QuilloAccountDeletionError::unavailable);
}

TEST_F(AppModelAccountDeletionTest, ResendWaitsForTheChallengesRetryTime)
{
    const auto model = startSignedIn();
    const auto challenge = awaitCode(*model);
    const int revision = model->accountDeletion().inputResetRevision();

    // One second short of the retry time, the request is dropped without a trace: same state, and
    // the typed code is left alone.
    clock.advance(59s);
    model->requestAccountDeletionCode(clock.now());
    EXPECT_EQ(
        model->accountDeletion().state(), QuilloAccountDeletionState::awaitingCode(challenge));
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision);

    // 59 and 1 make 60, so the retry time itself already allows a resend.
    clock.advance(1s);
    model->requestAccountDeletionCode(clock.now());
    // The state keeps the old challenge while the new code is on its way, which is what lets a
    // failed resend return to it.
    EXPECT_EQ(
        model->accountDeletion().state(), QuilloAccountDeletionState::requestingCode(challenge));
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision + 1);
    EXPECT_EQ(model->accountDeletion().resendDelay(clock.now()), 0);
}

TEST_F(AppModelAccountDeletionTest, ResendDelayCountsWholeSecondsUpToTheRetryTime)
{
    const auto model = startSignedIn();
    // Without a challenge there is nothing to wait for, so the delay is 0.
    EXPECT_EQ(model->accountDeletion().resendDelay(clock.now()), 0);
    const auto challenge = awaitCode(*model);
    const struct
    {
        // Part of a second counts as a whole one, so 59,001 ms give 60 and 200 ms give 1 and the
        // count reaches 0 only when a resend is allowed. The negative row lies five seconds after
        // the retry time and stays at 0.
        qint64 millisecondsBeforeRetry;
        int delay;
    } cases[] {{60'000, 60}, {59'001, 60}, {200, 1}, {0, 0}, {-5'000, 0}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.millisecondsBeforeRetry);
        // The moment asked about is derived from the retry time, so the clock stands still and the
        // rows do not affect each other.
        EXPECT_EQ(model->accountDeletion().resendDelay(
                      challenge.retryAt.addMSecs(-testCase.millisecondsBeforeRetry)),
            testCase.delay);
    }
}

TEST_F(AppModelAccountDeletionTest, OnlySixAsciiDigitsBeforeExpiryCanBeSubmitted)
{
    const auto model = startSignedIn();
    // A well-formed code is refused too while no challenge is open.
    EXPECT_FALSE(model->accountDeletion().canSubmitCode(u"123456"_s, clock.now()));
    const auto challenge = awaitCode(*model);
    // The full-width digits are digits to Unicode but not ASCII, and the code with the leading
    // space has six characters, so neither a general digit test nor the length alone would do.
    const struct
    {
        QString code;
        bool accepted;
    } cases[] {
        {u"12345"_s, false},
        {u"1234567"_s, false},
        {u"12a456"_s, false},
        {u"１２３４５６"_s, false},
        {u" 12345"_s, false},
        {u"012345"_s, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.code.toStdString());
        EXPECT_EQ(
            model->accountDeletion().canSubmitCode(testCase.code, clock.now()), testCase.accepted);
        // The expiry is exclusive: at that very moment even the well-formed code is refused.
        EXPECT_FALSE(model->accountDeletion().canSubmitCode(testCase.code, challenge.expiresAt));
        // Only refused codes are confirmed, since the accepted one would start the deletion and
        // leave the code entry.
        if (!testCase.accepted) {
            model->confirmAccountDeletion(testCase.code, clock.now());
            EXPECT_EQ(model->accountDeletion().state().kind(), Kind::awaitingCode);
        }
    }
    // Lets queued work run first, so that a delete call started by mistake would show in the list.
    QCoreApplication::processEvents();
    EXPECT_TRUE(accountClient->deletions.empty());
}

TEST_F(AppModelAccountDeletionTest, AnExpiredCodeIsRefusedWithoutARequest)
{
    const auto model = startSignedIn();
    const auto challenge = awaitCode(*model);
    const int revision = model->accountDeletion().inputResetRevision();

    // The time is passed in, so the code can be a second too old without moving the clock.
    model->confirmAccountDeletion(u"123456"_s, challenge.expiresAt.addSecs(1));
    EXPECT_EQ(
        model->accountDeletion().state(), QuilloAccountDeletionState::awaitingCode(challenge));
    // The model answers by itself with the error that a wrong code gets from the service, and
    // likewise clears the field.
    EXPECT_EQ(model->accountDeletion().error(), QuilloAccountDeletionError::invalidVerification);
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision + 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(accountClient->deletions.empty());
}

TEST_F(AppModelAccountDeletionTest, ARefusedDeletionReturnsToTheSameChallenge)
{
    // Only a rejected code is cleared from the field. After the other failures the code stays, so
    // the user can submit it again.
    const struct
    {
        QuilloAccountDeletionError error;
        bool clearsField;
    } cases[] {
        {QuilloAccountDeletionError::invalidVerification, true},
        {QuilloAccountDeletionError::rateLimited, false},
        {QuilloAccountDeletionError::network, false},
        {QuilloAccountDeletionError::invalidResponse, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.error));
        const auto model = startSignedIn();
        const auto challenge = awaitCode(*model);
        confirm(*model);
        EXPECT_EQ(
            model->accountDeletion().state(), QuilloAccountDeletionState::deleting(challenge));
        ASSERT_EQ(accountClient->deletions.size(), 1u);
        EXPECT_EQ(accountClient->deletions[0].challengeID, challenge.id);
        EXPECT_EQ(accountClient->deletions[0].code, u"012345"_s);
        // Read after confirming, so that the difference below is due to the reply alone.
        const int revision = model->accountDeletion().inputResetRevision();

        accountClient->deletionReply.resolve(testCase.error);
        ASSERT_TRUE(
            processEventsUntil([&] { return model->accountDeletion().error().has_value(); }));
        EXPECT_EQ(
            model->accountDeletion().state(), QuilloAccountDeletionState::awaitingCode(challenge));
        EXPECT_EQ(model->accountDeletion().error(), testCase.error);
        EXPECT_EQ(model->accountDeletion().inputResetRevision(),
            revision + (testCase.clearsField ? 1 : 0));
        // A refused deletion leaves the user signed in.
        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedIn);
        // The fake client outlives the model of each case; without this the next case would find
        // two deletions where it asserts one.
        accountClient->deletions.clear();
        accountClient->challengeRequests.clear();
    }
}

TEST_F(AppModelAccountDeletionTest, AnExpiredSessionEndsTheFlowAndTheAccount)
{
    const auto model = startSignedIn();
    awaitCode(*model);
    confirm(*model);
    accountClient->deletionReply.resolve(QuilloAccountDeletionError::sessionExpired);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));
    expectSessionExpired(*model);
    // The status changes before the keyring is known to have dropped the token, so the removal
    // gets a wait of its own.
    ASSERT_TRUE(processEventsUntil([&] { return keychain->deletes > 0; }));
    EXPECT_FALSE(keychain->token);
    EXPECT_FALSE(historyStore->currentSession());
}

// A deletion the user has not confirmed ends with the session it was opened in, when a 401 answer
// elsewhere ends that session: the next account can sign in and finds no deletion open.
TEST_F(AppModelAccountDeletionTest, ASessionEndedElsewhereEndsTheUnconfirmedDeletion)
{
    struct Case
    {
        const char *label;
        std::function<void(AppModel &)> open;
    };
    // The stages before the delete call. A deletion already confirmed is not among them, as it
    // does not end this way.
    const Case cases[] {
        {"notice", [](AppModel &model) { model.beginAccountDeletion(); }},
        {"code requested", [this](AppModel &model) { requestFirstCode(model); }},
        {"code awaited", [this](AppModel &model) { awaitCode(model); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new client for each case, set before the model is built, so no request or waiting
        // reply is carried over.
        accountClient = std::make_shared<FakeAccountClient>();
        const auto model = startSignedIn();
        c.open(*model);
        ASSERT_NE(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
        const int revision = model->accountDeletion().inputResetRevision();
        // The count runs on over the cases, so the wait at the end compares with this value and
        // not with zero.
        const int deletes = keychain->deletes;

        // The expectations that follow run no events first: the session and the deletion must both
        // end within the signal.
        Q_EMIT vocabularyStore->unauthorized();
        EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
        EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
        EXPECT_GT(model->accountDeletion().inputResetRevision(), revision) << "the code typed goes";
        EXPECT_TRUE(model->accountSession().canChange()) << "the next account can sign in";
        // A code reply still on its way changes nothing.
        if (accountClient->challengeReply.isWaiting())
            accountClient->challengeReply.resolve(challengeReply());
        processPendingEvents();
        EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
        // The token is gone before the next case stores its own.
        ASSERT_TRUE(processEventsUntil([&] { return keychain->deletes > deletes; }));
    }
}

TEST_F(AppModelAccountDeletionTest, AnUnreadableKeyringEndsTheFlowButKeepsTheToken)
{
    const auto model = startSignedIn();
    model->beginAccountDeletion();
    // Set only after the sign-in, which itself needs the keyring; the next read of the token is
    // the one that fails.
    keychain->readFailure = lockedKeyring;
    model->requestAccountDeletionCode(clock.now());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));
    expectSessionExpired(*model);
    // The token is read before anything is sent, so the service never hears of this request.
    EXPECT_TRUE(accountClient->challengeRequests.empty());
    // A locked keyring says nothing about whether the token is valid. It therefore stays, unlike
    // after an answer that the session has expired.
    EXPECT_EQ(keychain->deletes, 0);
    EXPECT_TRUE(keychain->token == u"fresh-token"_s);
}

TEST_F(AppModelAccountDeletionTest, CancelDropsALateCodeReply)
{
    const auto model = startSignedIn();
    requestFirstCode(*model);
    const int revision = model->accountDeletion().inputResetRevision();
    model->cancelAccountDeletion();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    // Cancelling clears the field, so a flow opened later does not show an old code.
    EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision + 1);

    accountClient->challengeReply.resolve(challengeReply());
    // Nothing is expected to change, so there is no condition to wait for; a few turns give the
    // late reply its chance to do harm.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_TRUE(model->accountDeletion().canBegin());

    // A second flow starts afresh.
    model->beginAccountDeletion();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::notice());
    EXPECT_FALSE(model->accountDeletion().error());
}

TEST_F(AppModelAccountDeletionTest, ASuccessfulDeletionRemovesTheAccountFromThisComputer)
{
    // The stores are shared by both passes, so their counters start again at zero to let each pass
    // expect exactly one removal.
    for (const bool requiresAppleAction : {false, true}) {
        SCOPED_TRACE(requiresAppleAction);
        historyStore->uploadRemovals = 0;
        vocabularyStore->cacheRemovals = 0;
        const auto model = startSignedIn();
        awaitCode(*model);
        confirm(*model);

        // The delete call runs to its end even when the sheet is dismissed meanwhile.
        model->cancelAccountDeletion();
        EXPECT_EQ(model->accountDeletion().state().kind(), Kind::deleting);

        // A plain bool is the successful reply and ends up in the deleted state; an error value in
        // its place would be a refusal.
        accountClient->deletionReply.resolve(requiresAppleAction);
        // The account ends as signed out, not expired: no session failed, and so no settings
        // message appears either.
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::signedOut; }));
        EXPECT_EQ(model->accountDeletion().state(),
            QuilloAccountDeletionState::deleted(requiresAppleAction));
        EXPECT_EQ(historyStore->uploadRemovals, 1);
        EXPECT_EQ(vocabularyStore->cacheRemovals, 1);
        EXPECT_FALSE(keychain->token);
        EXPECT_EQ(model->accountSession().name(), QString());
        EXPECT_EQ(model->accountSession().email(), QString());
        EXPECT_FALSE(historyStore->currentSession());
        EXPECT_FALSE(vocabularyStore->currentSession());
        EXPECT_FALSE(model->settingsMessage().text);

        const int revision = model->accountDeletion().inputResetRevision();
        // The deleted state stays until the user acknowledges it, even though the account is
        // already gone.
        model->acknowledgeAccountDeletion();
        EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
        EXPECT_EQ(model->accountDeletion().inputResetRevision(), revision + 1);
    }
}

TEST_F(AppModelAccountDeletionTest, AnOpenDeletionHoldsDictationSettingsAndAccount)
{
    const auto model = startSignedIn();
    model->beginAccountDeletion();

    EXPECT_FALSE(model->canChangeSettings());
    EXPECT_FALSE(model->accountSession().canChange());
    EXPECT_FALSE(dictation->statusMenuActionsAllowed());
    // Both ways into a recording are tried, the direct start and the provisional one, and neither
    // may leave a session or a startup behind.
    model->startDictation(ShortcutAction::dictation);
    dictation->beginProvisionalRecording();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
    EXPECT_FALSE(sessions->snapshot());
    EXPECT_FALSE(recordingStartup());
    // Signing out is ignored as well, since it would take away the session that the open deletion
    // depends on.
    model->signOut();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::signedIn);

    // Cancelling lifts the hold at once, without a turn of the event loop.
    model->cancelAccountDeletion();
    EXPECT_TRUE(model->canChangeSettings());
    EXPECT_TRUE(dictation->statusMenuActionsAllowed());
}

TEST_F(AppModelAccountDeletionTest, TerminationClosesTheFlowAndDropsItsReply)
{
    const auto model = startSignedIn();
    awaitCode(*model);
    confirm(*model);
    // Termination closes even a running delete call, which cancelling leaves in place.
    model->prepareForTermination();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    // The reply reports success, yet it arrives after the flow has closed, so the clean-up that
    // would remove the token does not run.
    accountClient->deletionReply.resolve(true);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(model->accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_TRUE(keychain->token.has_value());
}

} // namespace
