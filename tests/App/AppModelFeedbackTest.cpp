/*
 * Runs AppModel against the fixture's fakes to check two flows that meet in the model: sending
 * feedback with the account's token, and answering or revoking the consent for the ask feature. A
 * feedback submission goes through the keychain token to the feedback client, and its error
 * decides whether the account session stays signed in. The consent lives in preferences as a
 * number, 1 once accepted and 0 once revoked. Keychain, preferences and clients belong to the
 * fixture and outlive the models built inside a loop, so what one pass leaves there has to be
 * reset for the next.
 */
#include "App/AppModel.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Submitted = Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>;

// Success and cancellation both become nullopt, so a comparison with an expected error fails for
// either. The cancellation check must come before std::get, which throws when the failure holds
// the other alternative.
std::optional<FeedbackSubmissionError> errorOf(const Submitted &result)
{
    if (result || isCancellation(result.error()))
        return std::nullopt;
    return std::get<FeedbackSubmissionError>(result.error());
}

class AppModelFeedbackTest : public AppModelFixture
{
protected:
    std::unique_ptr<AppModel> startSignedIn()
    {
        // The token has to be in the keychain before the model is made and started. The fixture
        // has a method of the same name, hidden by this one, hence the qualified call below.
        endKeyringStore();
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        AppModelFixture::startSignedIn(*model);
        return model;
    }

    // Starts a submission and answers it with `reply` once it reached the client.
    Submitted submit(AppModel &model, FakeFeedbackClient::SubmissionResult reply)
    {
        // Resolved before the task starts, so runTask can carry the submission to its end without
        // a second step from the test.
        feedbackClient->reply.resolve(std::move(reply));
        return runTask(model.submitFeedback(
            u"It works."_s, {{u"shot.png"_s, u"image/png"_s, QByteArray("\x89PNG\r\n\x1a\n", 8)}}));
    }
};

TEST_F(AppModelFeedbackTest, FeedbackCarriesTheStoredTokenAndReturnsTheServersID)
{
    const auto model = startSignedIn();
    const auto result = submit(*model, FeedbackSubmission {u"abcdefghij12345"_s});
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().id, u"abcdefghij12345"_s);
    ASSERT_EQ(feedbackClient->submissions.size(), 1u);
    EXPECT_EQ(feedbackClient->submissions[0].message, u"It works."_s);
    // Not the "stored-token" put into the keychain before the start: the submission uses the token
    // that the sign-in left behind.
    EXPECT_EQ(feedbackClient->submissions[0].sessionToken, u"fresh-token"_s);
    EXPECT_EQ(feedbackClient->submissions[0].uploads.size(), 1);
}

TEST_F(AppModelFeedbackTest, FeedbackWithoutAUsableAccountFailsBeforeAnyRequest)
{
    struct Case
    {
        // A factory instead of a finished model, because the loop must clean the shared keychain
        // and client before each model is built.
        const char *label;
        std::function<std::unique_ptr<AppModel>()> model;
    };
    const Case cases[] {
        {"restoring",
            [this] {
                keychain->token = u"stored-token"_s;
                auto model = makeModel();
                AppModelFixture::startRestoring(*model);
                return model;
            }},
        {"no e-mail address",
            [this] {
                auto model = startSignedIn();
                auto session = accountSession(u"fresh-token"_s, u"Ada"_s);
                session.email.clear();
                model->applyAccountSession(session, QuilloAccountStatus::signedIn, false);
                return model;
            }},
        {"locked keyring",
            [this] {
                // The keyring locks only after the sign-in, so it is the submission that meets the
                // failure and not the start.
                auto model = startSignedIn();
                keychain->readFailure = lockedKeyring;
                return model;
            }},
        {"no token",
            [this] {
                auto model = startSignedIn();
                keychain->token.reset();
                return model;
            }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Undoes the locked keyring case; otherwise the "no token" case would start with a
        // keychain that cannot be read.
        keychain->readFailure.reset();
        feedbackClient->submissions.clear();
        const auto model = testCase.model();
        // Both baselines are taken once the model is set up, so the comparisons below cover the
        // submission alone.
        const int deletes = keychain->deletes;
        const auto status = model->accountSession().status();

        const auto result = runTask(model->submitFeedback(u"Hello"_s, {}));
        // The same error a server refusal gives, but raised before any request. It must not count
        // as a refusal: the token is not deleted and the account status stays.
        EXPECT_EQ(errorOf(result), FeedbackSubmissionError::unauthorized);
        EXPECT_TRUE(feedbackClient->submissions.empty());
        EXPECT_EQ(keychain->deletes, deletes);
        EXPECT_EQ(model->accountSession().status(), status);
    }
}

TEST_F(AppModelFeedbackTest, OnlyARefusedTokenSignsTheUserOut)
{
    const struct
    {
        FeedbackSubmissionError error;
        QuilloAccountStatus status;
    } cases[] {
        {FeedbackSubmissionError::unauthorized, QuilloAccountStatus::expired},
        {FeedbackSubmissionError::rateLimited, QuilloAccountStatus::signedIn},
        {FeedbackSubmissionError::network, QuilloAccountStatus::signedIn},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.error));
        // A new model for each error, since the unauthorized pass leaves its account expired.
        const auto model = startSignedIn();
        EXPECT_EQ(errorOf(submit(*model, testCase.error)), testCase.error);
        EXPECT_EQ(model->accountSession().status(), testCase.status);
    }
}

TEST_F(AppModelFeedbackTest, TheConsentAnswerIsStoredOnlyWhenAccepted)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        (void)preferences.remove(PreferenceKey::askAnythingDataConsentVersion);
        // Both passes share the preferences. Without the removal above, the 1 stored by the
        // accepted pass could still be there when the declined pass expects no value.
        const auto model = makeModel();
        presentAskConsent();
        holdPress();

        model->resolveAskConsent(accepted);
        EXPECT_FALSE(model->dictationState().askConsentPresented());
        EXPECT_FALSE(isPressHeld());
        EXPECT_EQ(model->preferences().askConsentAccepted, accepted);
        if (accepted) {
            EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
                == PreferenceValue(qint64 {1}));
            EXPECT_TRUE(model->settingsMessage().text == L10n::string(u"ask.consent.again"));
            EXPECT_TRUE(model->settingsMessage().isSuccess);
        } else {
            // Declining leaves the key absent; a 0 is written by revoking a consent.
            EXPECT_FALSE(preferences.object(PreferenceKey::askAnythingDataConsentVersion));
            EXPECT_FALSE(model->settingsMessage().text);
        }

        // A late answer, the alert already gone, changes nothing.
        model->resolveAskConsent(!accepted);
        EXPECT_EQ(model->preferences().askConsentAccepted, accepted);
    }
}

TEST_F(AppModelFeedbackTest, RevokingTheConsentStoresZeroUnlessSettingsAreHeld)
{
    const auto model = makeModel();
    presentAskConsent();
    model->resolveAskConsent(true);

    // While the alert is up the revocation is ignored, so the consent accepted above survives it.
    presentAskConsent();
    model->revokeAskConsent();
    EXPECT_TRUE(model->preferences().askConsentAccepted);

    // Answering takes the alert away, and the same call that was ignored before now stores 0.
    model->resolveAskConsent(false);
    model->revokeAskConsent();
    EXPECT_FALSE(model->preferences().askConsentAccepted);
    EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
        == PreferenceValue(qint64 {0}));
}

TEST_F(AppModelFeedbackTest, RevokingTheConsentEndsAnExchangeUnlessItsAnswerIsBeingGenerated)
{
    for (const bool generating : {false, true}) {
        SCOPED_TRACE(generating);
        // Stored before the model is made, so that there is a consent to revoke.
        ASSERT_TRUE(preferences.set(PreferenceKey::askAnythingDataConsentVersion, qint64 {1}));
        const auto model = makeModel();
        std::vector<bool> panel;
        QObject::connect(model.get(), &AppModel::askResultVisibilityRequested, model.get(),
            [&panel](bool visible) { panel.push_back(visible); });
        const QUuid exchange = QUuid::createUuid();
        askSession->begin(exchange, {u"hello"_s, AskSelectionContext::Availability::selected, {}});
        std::stop_source stop;
        // The submission stays open until the generator's reply is resolved; that moment alone
        // separates the two passes.
        RunningTask<bool> submitted(
            askSession->submit(u"Shorten it"_s, u"token"_s, u"en"_s, stop.get_token()));
        if (!generating) {
            askGenerator->reply.resolve(AskResult {AskAction::answer, u"Short."_s, {}});
            ASSERT_TRUE(submitted.wait());
        }
        ASSERT_EQ(askSession->isGenerating(), generating);

        model->revokeAskConsent();
        EXPECT_FALSE(model->preferences().askConsentAccepted);
        EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
            == PreferenceValue(qint64 {0}));
        // With the answer complete, the exchange is dropped and the panel is asked to hide once.
        // While generating, the exchange keeps its id and the panel gets no request.
        EXPECT_EQ(askSession->id(), generating ? std::optional(exchange) : std::nullopt);
        EXPECT_EQ(panel, generating ? std::vector<bool> {} : std::vector<bool> {false});

        if (generating) {
            askGenerator->reply.resolve(AskResult {AskAction::answer, u"Short."_s, {}});
            EXPECT_TRUE(submitted.wait()) << "the answer still arrives";
            EXPECT_TRUE(askSession->hasContent());
        }
        // The generating pass still holds its exchange here, and the session object is shared with
        // the other passes.
        askSession->reset();
    }
}

} // namespace
