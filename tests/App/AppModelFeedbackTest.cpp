#include "App/AppModel.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const KeychainStoreError lockedKeyring = KeychainStoreError::unexpectedStatus(-25308);

using Submitted = Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>;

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
        keychain->token = u"stored-token"_s;
        auto model = makeModel();
        AppModelFixture::startSignedIn(*model);
        return model;
    }

    // Starts a submission and answers it with `reply` once it reached the client.
    Submitted submit(AppModel &model, FakeFeedbackClient::SubmissionResult reply)
    {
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
    EXPECT_EQ(feedbackClient->submissions[0].sessionToken, u"fresh-token"_s);
    EXPECT_EQ(feedbackClient->submissions[0].uploads.size(), 1);
}

TEST_F(AppModelFeedbackTest, FeedbackWithoutAUsableAccountFailsBeforeAnyRequest)
{
    struct Case
    {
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
        keychain->readFailure.reset();
        feedbackClient->submissions.clear();
        const auto model = testCase.model();
        const int deletes = keychain->deletes;
        const auto status = model->accountStatus();

        const auto result = runTask(model->submitFeedback(u"Hello"_s, {}));
        EXPECT_EQ(errorOf(result), FeedbackSubmissionError::unauthorized);
        EXPECT_TRUE(feedbackClient->submissions.empty());
        EXPECT_EQ(keychain->deletes, deletes);
        EXPECT_EQ(model->accountStatus(), status);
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
        const auto model = startSignedIn();
        EXPECT_EQ(errorOf(submit(*model, testCase.error)), testCase.error);
        EXPECT_EQ(model->accountStatus(), testCase.status);
    }
}

TEST_F(AppModelFeedbackTest, TheConsentAnswerIsStoredOnlyWhenAccepted)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        (void)preferences.remove(PreferenceKey::askAnythingDataConsentVersion);
        const auto model = makeModel();
        presentAskConsent(*model);
        holdPress(*model);

        model->resolveAskConsent(accepted);
        EXPECT_FALSE(model->askConsentPresented());
        EXPECT_FALSE(isPressHeld(*model));
        EXPECT_EQ(model->askConsentAccepted(), accepted);
        if (accepted) {
            EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
                == PreferenceValue(qint64 {1}));
            EXPECT_TRUE(model->settingsMessage() == L10n::string(u"ask.consent.again"));
            EXPECT_TRUE(model->settingsMessageIsSuccess());
        } else {
            EXPECT_FALSE(preferences.object(PreferenceKey::askAnythingDataConsentVersion));
            EXPECT_FALSE(model->settingsMessage());
        }

        // A late answer, the alert already gone, changes nothing.
        model->resolveAskConsent(!accepted);
        EXPECT_EQ(model->askConsentAccepted(), accepted);
    }
}

TEST_F(AppModelFeedbackTest, RevokingTheConsentStoresZeroUnlessSettingsAreHeld)
{
    const auto model = makeModel();
    presentAskConsent(*model);
    model->resolveAskConsent(true);

    presentAskConsent(*model);
    model->revokeAskConsent();
    EXPECT_TRUE(model->askConsentAccepted());

    model->resolveAskConsent(false);
    model->revokeAskConsent();
    EXPECT_FALSE(model->askConsentAccepted());
    EXPECT_TRUE(preferences.object(PreferenceKey::askAnythingDataConsentVersion)
        == PreferenceValue(qint64 {0}));
}

} // namespace
