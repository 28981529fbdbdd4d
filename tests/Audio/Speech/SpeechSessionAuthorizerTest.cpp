/*
 * Checks the client that trades an account's session token for a short-lived speech key, against a
 * development backend. The fixture signs in a test account and sends requests under one fixed
 * UUID, which a reply has to repeat to be accepted. One test inspects a real exchange and its log
 * lines, another scripts altered replies, and the traits at the end plug the same client into the
 * shared suite for statuses and transport failures.
 */
#include "Audio/Speech/QuilloBackendSpeechAuthorizer.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/CloudClientTransportTest.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Outcome = Result<SpeechSessionLease, Failure<QuilloCloudError>>;

const QString route = u"api/quillo/v1/speech/sessions"_s;
const QUuid requestUUID(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_s);
// The same UUID as it travels in JSON: lower case and without braces.
const std::string sentID = "0f8fad5b-d9cb-469f-a165-70867728950e";

nlohmann::json validReply()
{
    return {{"request_id", sentID}, {"temporary_api_key", "temp-key-1"},
        {"expires_at", "2026-01-31T12:00:00Z"}, {"max_session_duration_seconds", 1800}};
}

// Assigning through the key replaces a member or adds one, so the same helper makes both wrong
// values and extra members.
nlohmann::json replyWith(const std::string &key, nlohmann::json value)
{
    nlohmann::json reply = validReply();
    reply[key] = std::move(value);
    return reply;
}

nlohmann::json replyWithout(const std::string &key)
{
    nlohmann::json reply = validReply();
    reply.erase(key);
    return reply;
}

class SpeechSessionAuthorizerTest : public testing::Test
{
protected:
    Outcome authorize()
    {
        return runTask(authorizer.authorizeSession(sessionToken, requestUUID, {}));
    }

    // Members are built in this order, and the two below take their values from the backend, so it
    // must come first.
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendSpeechAuthorizer authorizer {backend.baseURL(), backend.sessionConfiguration()};
};

TEST_F(SpeechSessionAuthorizerTest, LeasesAKeyForTheAccountTokenWithoutLoggingSecrets)
{
    const auto sink = std::make_shared<CapturingLogSink>();
    // Installed before the call so that lines logged during the request are captured.
    const ScopedLogSink scopedSink(sink);
    const QDateTime before = QDateTime::currentDateTimeUtc();

    const auto outcome = authorize();
    ASSERT_TRUE(outcome.hasValue());
    const SpeechSessionLease &lease = outcome.value();
    EXPECT_FALSE(lease.apiKey.isEmpty());
    EXPECT_EQ(lease.maxSessionDurationSeconds, 1800);
    // The backend's leases last an hour; the expiry arrives in whole seconds.
    EXPECT_GT(lease.expiresAt, before.addSecs(3500));
    EXPECT_EQ(lease.expiresAt.time().msec(), 0);

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    const BackendRequest &request = requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, route);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Compared inside EXPECT_TRUE, so a mismatch does not print the token as EXPECT_EQ would.
    EXPECT_TRUE(request.header("Authorization") == sessionToken.toUtf8());
    // Compared as bytes, so extra members or spaces in the body fail as well.
    EXPECT_EQ(request.body, QByteArray(R"({"request_id":")") + sentID.c_str() + R"("})");

    for (const auto &entry : sink->entries()) {
        EXPECT_FALSE(entry.line.contains(sessionToken));
        EXPECT_FALSE(entry.line.contains(lease.apiKey));
    }
}

TEST_F(SpeechSessionAuthorizerTest, ReplyMustBeAValidLeaseForThisRequest)
{
    struct Case
    {
        const char *name;
        nlohmann::json reply;
        std::optional<QDateTime> expiresAt; // nothing: invalidResponse
    };
    // Both 12:00Z and 13:00+01:00 name this instant, so the numeric-offset case expects the same
    // expiry as the valid one.
    const QDateTime noonUTC(QDate(2026, 1, 31), QTime(12, 0), Qt::UTC);
    // The value 1800.0 stays a floating-point number in the JSON text, so the right amount in the
    // wrong number type is refused too. Unknown members, by contrast, are tolerated.
    const Case cases[] = {
        {"valid", validReply(), noonUTC},
        {"numeric offset", replyWith("expires_at", "2026-01-31T13:00:00+01:00"), noonUTC},
        {"extra members", replyWith("region", "eu"), noonUTC},
        {"duration 3600", replyWith("max_session_duration_seconds", 3600), std::nullopt},
        {"duration 1800.0", replyWith("max_session_duration_seconds", 1800.0), std::nullopt},
        {"duration as text", replyWith("max_session_duration_seconds", "1800"), std::nullopt},
        {"empty key", replyWith("temporary_api_key", ""), std::nullopt},
        {"key null", replyWith("temporary_api_key", nullptr), std::nullopt},
        {"other request id", replyWith("request_id", "00000000-0000-4000-8000-000000000000"),
            std::nullopt},
        {"upper-case request id",
            replyWith("request_id", QString::fromStdString(sentID).toUpper().toStdString()),
            std::nullopt},
        {"fractional seconds", replyWith("expires_at", "2026-01-31T12:00:00.5Z"), std::nullopt},
        {"no zone", replyWith("expires_at", "2026-01-31T12:00:00"), std::nullopt},
        {"date only", replyWith("expires_at", "2026-01-31"), std::nullopt},
        {"expiry as number", replyWith("expires_at", 1769860800), std::nullopt},
        {"missing request id", replyWithout("request_id"), std::nullopt},
        {"missing key", replyWithout("temporary_api_key"), std::nullopt},
        {"missing expiry", replyWithout("expires_at"), std::nullopt},
        {"missing duration", replyWithout("max_session_duration_seconds"), std::nullopt},
        {"array", nlohmann::json::array({validReply()}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted reply stands in for the backend's own answer and carries status 200, so a
        // refusal here comes from the body and not from the status.
        backend.script("POST", route, BackendReply::json(200, c.reply));
        const auto outcome = authorize();
        if (c.expiresAt) {
            ASSERT_TRUE(outcome.hasValue());
            EXPECT_EQ(outcome.value(), (SpeechSessionLease {u"temp-key-1"_s, *c.expiresAt, 1800}));
        } else {
            EXPECT_EQ(
                failure(outcome), Failure<QuilloCloudError>(QuilloCloudError::invalidResponse));
        }
    }
}

// Statuses and transport failures, checked as for every backend client.
struct SpeechSessionAuthorizerTraits
{
    using Client = QuilloBackendSpeechAuthorizer;
    using Outcome = ::Outcome;
    using Failure = Quillo::Failure<QuilloCloudError>;
    // A reference to the constant above, qualified because the member has the same name.
    static inline const QString &route = ::route;
    // The request's own time-out, and the shared limit of a reply.
    static constexpr std::chrono::seconds timeout {20};
    static constexpr qsizetype replyLimit = 262144;

    static QCoro::Task<Outcome> call(
        Client &client, const QString &sessionToken, std::stop_token stop)
    {
        return client.authorizeSession(sessionToken, requestUUID, std::move(stop));
    }
    // Carries the fixed request id that call sends; a reply with another id would be refused as
    // invalid.
    static BackendReply accepted(const BackendRequest &)
    {
        return BackendReply::json(200, validReply());
    }
    // A redirect or a 400 counts as an invalid response, not as an outage; 504 is a time-out,
    // apart from the other 5xx statuses listed.
    static std::vector<std::pair<int, Failure>> statuses()
    {
        using E = QuilloCloudError;
        return {
            {302, E::invalidResponse},
            {400, E::invalidResponse},
            {401, E::unauthorized},
            {403, E::forbidden},
            {409, E::duplicate},
            {429, E::rateLimited},
            {500, E::unavailable},
            {503, E::unavailable},
            {504, E::timedOut},
        };
    }
    // Leaves the mapping of transport failures to the shared helper and supplies the two errors it
    // needs from this client.
    static Failure expected(CloudTransportCase transportCase)
    {
        return passedOnTransportFailure<Failure>(
            transportCase, QuilloCloudError::unauthorized, QuilloCloudError::invalidResponse);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(
    SpeechSessionAuthorizer, CloudClientTransportTest, SpeechSessionAuthorizerTraits);

} // namespace
