/*
 * Runs the speech session authorizer against a development backend and checks both the request it
 * sends and how it turns each reply into a lease or a failure. Most tests go through a shared
 * fixture that signs in first and then sends one fixed request ID, so the expected body and the
 * echoed ID are known beforehand. Replies are either the backend's own or scripted just before the
 * call that receives them. The last test builds its own authorizer, because it needs a clock it
 * can move by hand.
 */
#include "Audio/QuilloBackendSpeechAuthorizer.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/HangingRequests.h"
#include "Fakes/ManualClock.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Outcome = Result<SpeechSessionLease, Failure<QuilloCloudError>>;

// No leading slash: the base URL already ends in one, and the backend reports request paths in
// this same form.
const QString route = u"api/quillo/v1/speech/sessions"_s;
// Written in upper case and braces on purpose of the comparison with the next constant: the ID
// must go out in lower case without braces.
const QUuid requestUUID(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_s);
const std::string sentID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Each inner pair starts with a string, so nlohmann::json builds an object here and not an array
// of arrays.
nlohmann::json validReply()
{
    return {{"request_id", sentID}, {"temporary_api_key", "temp-key-1"},
        {"expires_at", "2026-01-31T12:00:00Z"}, {"max_session_duration_seconds", 1800}};
}

// Overwrites the member if the valid reply has it and adds it otherwise, as with "region".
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

// The backend is declared first because the sign-in and the authorizer are both initialised from
// it; members are built in this order and destroyed in reverse.
class SpeechSessionAuthorizerTest : public testing::Test
{
protected:
    // The empty stop token can never ask for a stop, so the outcome depends on the backend's reply
    // alone.
    Outcome authorize()
    {
        return runTask(authorizer.authorizeSession(sessionToken, requestUUID, {}));
    }

    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendSpeechAuthorizer authorizer {backend.baseURL(), backend.sessionConfiguration()};
};

TEST_F(SpeechSessionAuthorizerTest, LeasesAKeyForTheAccountTokenWithoutLoggingSecrets)
{
    const auto sink = std::make_shared<CapturingLogSink>();
    // Has to be in place before the call, or the lines logged during the request would escape the
    // check at the end.
    const ScopedLogSink scopedSink(sink);
    // Taken before the request, so the time the request itself needs cannot make the lower bound
    // on the expiry too high.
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
    // One request exactly: signing in does not show up in this list. The assertion also guards the
    // first() below.
    ASSERT_EQ(requests.size(), 1);
    const BackendRequest &request = requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, route);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The header is the bare token without a scheme in front. EXPECT_EQ would print both values on
    // failure and so put the token into the test output; EXPECT_TRUE prints only the expression.
    EXPECT_TRUE(request.header("Authorization") == sessionToken.toUtf8());
    // Compares bytes, so extra members or white space in the body would fail as well.
    EXPECT_EQ(request.body, QByteArray(R"({"request_id":")") + sentID.c_str() + R"("})");

    for (const auto &entry : sink->entries()) {
        EXPECT_FALSE(entry.line.contains(sessionToken));
        EXPECT_FALSE(entry.line.contains(lease.apiKey));
    }
}

TEST_F(SpeechSessionAuthorizerTest, TokenTheBackendDidNotIssueIsUnauthorized)
{
    // Nothing is scripted here: the backend itself turns the unknown token down.
    EXPECT_EQ(failure(runTask(authorizer.authorizeSession(u"not-a-session"_s, requestUUID, {}))),
        Failure<QuilloCloudError>(QuilloCloudError::unauthorized));
}

TEST_F(SpeechSessionAuthorizerTest, ReplyMustBeAValidLeaseForThisRequest)
{
    struct Case
    {
        const char *name;
        nlohmann::json reply;
        std::optional<QDateTime> expiresAt; // nothing: invalidResponse
    };
    // The same instant serves the offset case, since 13:00 at +01:00 is 12:00 UTC.
    const QDateTime noonUTC(QDate(2026, 1, 31), QTime(12, 0), Qt::UTC);
    // Unknown members are tolerated, but the known ones are strict. The duration must be the
    // integer 1800, so 1800.0 fails although it is equal in value; the request ID must match in
    // letter case too; and the expiry needs whole seconds and a zone.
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
        // Scripted anew for each case, ahead of the call that is to receive it.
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

    // The status is 200, but the body is not JSON at all.
    backend.script("POST", route, rawReply(200, "temp-key-1"));
    EXPECT_EQ(failure(authorize()), Failure<QuilloCloudError>(QuilloCloudError::invalidResponse));
}

TEST_F(SpeechSessionAuthorizerTest, StatusesMapToCloudErrors)
{
    using E = QuilloCloudError;
    // Neighbouring statuses can differ: 500 and 503 mean unavailable, while 504 counts as a
    // time-out. A redirect is treated like a malformed reply.
    const std::pair<int, E> cases[] = {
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
    // A body that would pass: only the status decides.
    for (const auto &[status, error] : cases) {
        SCOPED_TRACE(status);
        BackendReply reply = BackendReply::json(status, validReply());
        // The redirect points back to the same route, so following it would add a tenth request to
        // the nine that the cases make.
        if (status == 302)
            reply.headers.append({"Location", backend.baseURL().toUtf8() + route.toUtf8()});
        backend.script("POST", route, reply);
        EXPECT_EQ(failure(authorize()), Failure<QuilloCloudError>(error));
    }
    // The refused redirect was never followed.
    EXPECT_EQ(backend.requests().size(), qsizetype(std::size(cases)));
}

TEST(SpeechSessionAuthorizerTransportTest, TimeOutCancellationAndTransportFailures)
{
    DevelopmentBackend backend;
    const QString sessionToken = u"token-the-replies-never-check"_s;
    ManualClock clock;
    CloudSessionConfiguration session = backend.sessionConfiguration();
    // The configuration is a local copy, so only this test gets the manual clock. It is set before
    // the authorizer is built from it, and the clock is declared earlier so that it outlives both.
    session.clock = &clock;
    QuilloBackendSpeechAuthorizer authorizer(backend.baseURL(), session);

    // The request's own time-out is 20 s.
    const auto hanging = sendToHangingRoute<Outcome>(
        backend, route, clock, std::chrono::seconds(20), [&](std::stop_token stop) {
            return authorizer.authorizeSession(sessionToken, requestUUID, stop);
        });
    EXPECT_EQ(failure(hanging.timedOut), Failure<QuilloCloudError>(QuilloCloudError::timedOut));
    // A stop is reported as a cancellation of its own and not as one of the cloud errors.
    EXPECT_EQ(failure(hanging.cancelled), Failure<QuilloCloudError>(Cancellation {}));

    // A connection that cannot be made gives the same error as a 500 or 503, although no status
    // ever arrives.
    QuilloBackendSpeechAuthorizer unreachable(u"https://127.0.0.1:1/"_s, session);
    EXPECT_EQ(failure(runTask(unreachable.authorizeSession(sessionToken, requestUUID, {}))),
        Failure<QuilloCloudError>(QuilloCloudError::unavailable));
}

} // namespace
