/*
 * Runs the assistant client against a local development backend and checks both directions of the
 * exchange. The fixture signs in a test account and sends questions through the client; the tests
 * then inspect the recorded requests or replace the backend's reply with a crafted one. Crafted
 * replies usually echo the request's own id, since the client accepts an answer only when that id
 * matches. The traits at the end plug the same client into the shared transport tests, giving them
 * its route, limits and expected failures.
 */
#include "Backend/QuilloBackendAskClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/CloudClientTransportTest.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using AskOutcome = Result<AskResult, AskGenerationFailure>;

const QString askRoute = u"api/quillo/v1/assistant/ask"_s;

using Echo = std::function<std::optional<nlohmann::json>(const std::string &)>;

// Answers with `members` and the request's own id as `echo` gives it back (none: left out).
DevelopmentBackend::Handler answering(nlohmann::json members, Echo echo)
{
    // The handler owns both captures and copies the members for each request, so an id added to
    // one reply does not carry over to the next. A body that can't be parsed, or one without an
    // id, passes an empty string to the echo.
    return [members = std::move(members), echo = std::move(echo)](const BackendRequest &request) {
        nlohmann::json reply = members;
        const auto body = request.json();
        const std::string id = body ? body->value("request_id", "") : "";
        if (const auto echoed = echo(id))
            reply["request_id"] = *echoed;
        return BackendReply::json(200, reply);
    };
}

std::optional<nlohmann::json> sameID(const std::string &id)
{
    return id;
}

// Holds no request_id, because the handler adds it for each request. The empty replacement_text is
// part of a valid answer: the member must be there even when unused.
const nlohmann::json validAnswer {
    {"action", "answer"}, {"markdown", "**Yes.**"}, {"replacement_text", ""}};

class AskClientTest : public testing::Test
{
protected:
    AskOutcome ask(const AskInput &input)
    {
        // Runs the coroutine to its outcome, so tests can read it like a plain return value. The
        // empty stop token means these requests can't be cancelled.
        return runTask(client.askAssistant(input, sessionToken, {}));
    }

    const AskInput withoutSelection {u"What is 2+2?"_s, u""_s, u"en"_s};
    // The outer spaces are deliberate: they must survive in the request and in the replacement, so
    // trimming on either side fails the test.
    const AskInput withSelection {u"Shout it"_s, u" quiet words "_s, u"de"_s};

    // Order matters here: the token and the client are initialised from the backend, so it is
    // declared first. Destruction runs in reverse, which keeps the backend alive until the client
    // is gone.
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendAskClient client {backend.baseURL(), backend.sessionConfiguration()};
};

TEST_F(AskClientTest, SendsTheInputWithAFreshLowerCaseRequestId)
{
    const auto first = ask(withSelection);
    ASSERT_TRUE(first.hasValue());
    // Without a crafted reply, the development backend upper-cases a selection and returns it as a
    // replacement; with no selection it answers instead.
    EXPECT_EQ(first.value(), (AskResult {AskAction::replaceSelection, u""_s, u" QUIET WORDS "_s}));
    const auto second = ask(withoutSelection);
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(second.value().action, AskAction::answer);

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2);
    const QRegularExpression lowerCaseUUID(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    QStringList ids;
    for (const BackendRequest &request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, askRoute);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_TRUE(request.header("Authorization") == sessionToken.toUtf8());
        const auto body = request.json();
        ASSERT_TRUE(body && body->contains("request_id"));
        ids.append(QString::fromStdString(body->at("request_id").get<std::string>()));
        EXPECT_TRUE(lowerCaseUUID.match(ids.last()).hasMatch());
    }
    EXPECT_NE(ids[0], ids[1]);
    // Compares raw bytes, which fixes the member order and the compact form as well as the values.
    // Sorting the keys by name, for instance, would put "instruction" before "request_id" and
    // fail.
    EXPECT_EQ(requests[0].body,
        QByteArray(R"({"request_id":")") + ids[0].toUtf8()
            + R"(","instruction":"Shout it","selected_text":" quiet words ",)"
              R"("interface_language":"de"})");
    EXPECT_EQ(requests[1].body,
        QByteArray(R"({"request_id":")") + ids[1].toUtf8()
            + R"(","instruction":"What is 2+2?","selected_text":"",)"
              R"("interface_language":"en"})");
}

TEST_F(AskClientTest, ReplyIsCheckedStrictly)
{
    // Gives the same id back in another case, to show that the match is exact and not
    // case-insensitive.
    const Echo upper = [](const std::string &id) {
        return nlohmann::json(QString::fromStdString(id).toUpper().toStdString());
    };
    const Echo missing = [](const std::string &) { return std::nullopt; };
    const Echo number = [](const std::string &) { return nlohmann::json(1); };
    struct Case
    {
        const char *name;
        nlohmann::json members;
        Echo echo;
        // Points at one of the fixture's two inputs, since the same reply can be valid or not
        // depending on whether text was selected.
        const AskInput *input;
        // Empty means the reply must be accepted.
        std::optional<AskFailure> failure;
    };
    const nlohmann::json extra {
        {"action", "answer"}, {"markdown", "x"}, {"replacement_text", ""}, {"confidence", "high"}};
    // A single space is not empty, so an answer carrying it counts as having a replacement and is
    // refused.
    const nlohmann::json spaceReplacement {
        {"action", "answer"}, {"markdown", "x"}, {"replacement_text", " "}};
    const nlohmann::json replace {
        {"action", "replace_selection"}, {"markdown", ""}, {"replacement_text", "New"}};
    const nlohmann::json insert {
        {"action", "insert_text"}, {"markdown", ""}, {"replacement_text", "New"}};
    // One character above 32768. The whole reply stays far below the 262144 limit named in the
    // traits, so it is the text's length that is reported, as outputTooLong and not as
    // invalidResponse.
    const nlohmann::json longAnswer {{"action", "clarification"},
        {"markdown", std::string(32769, 'a')}, {"replacement_text", ""}};
    const Case cases[] = {
        {"valid", validAnswer, sameID, &withoutSelection, std::nullopt},
        {"insert without selection", insert, sameID, &withoutSelection, std::nullopt},
        {"upper-case id", validAnswer, upper, &withoutSelection, AskFailure::invalidResponse},
        {"id missing", validAnswer, missing, &withoutSelection, AskFailure::invalidResponse},
        {"id not a string", validAnswer, number, &withoutSelection, AskFailure::invalidResponse},
        {"extra member", extra, sameID, &withoutSelection, AskFailure::invalidResponse},
        {"space as replacement", spaceReplacement, sameID, &withoutSelection,
            AskFailure::invalidResponse},
        {"replace without selection", replace, sameID, &withoutSelection,
            AskFailure::invalidResponse},
        {"insert with selection", insert, sameID, &withSelection, AskFailure::invalidResponse},
        {"too long", longAnswer, sameID, &withSelection, AskFailure::outputTooLong},
        {"only the id", nlohmann::json::object(), sameID, &withoutSelection,
            AskFailure::invalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case before asking, as the reply depends on that case's members and
        // echo.
        backend.handle("POST", askRoute, answering(c.members, c.echo));
        const auto outcome = ask(*c.input);
        if (c.failure)
            EXPECT_EQ(failure(outcome), AskGenerationFailure(*c.failure));
        else
            EXPECT_TRUE(outcome.hasValue());
    }

    // These bodies bypass the JSON handler: an object with no members, JSON that is not an object,
    // and text that is not JSON. Status 200 alone must not make any of them a success.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("[]"), QByteArray("answer")}) {
        SCOPED_TRACE(body.toStdString());
        backend.script("POST", askRoute, rawReply(200, body));
        EXPECT_EQ(
            failure(ask(withoutSelection)), AskGenerationFailure(AskFailure::invalidResponse));
    }
}

// Statuses and transport failures, checked as for every backend client.
struct AskClientTraits
{
    using Client = QuilloBackendAskClient;
    using Outcome = AskOutcome;
    using Failure = AskGenerationFailure;
    // A reference, so the shared tests use the very string the tests above use, without a copy.
    static inline const QString &route = askRoute;
    // The request's own time-out, and the shared limit of a reply.
    static constexpr std::chrono::seconds timeout {60};
    // 256 * 1024, or 256 KiB.
    static constexpr qsizetype replyLimit = 262144;

    static QCoro::Task<AskOutcome> call(
        Client &client, const QString &sessionToken, std::stop_token stop)
    {
        // Hands the stop token on to the client, unlike the fixture's ask, so the shared tests can
        // cancel a request in progress.
        return client.askAssistant({u"Hi"_s, u""_s, u"en"_s}, sessionToken, std::move(stop));
    }
    static BackendReply accepted(const BackendRequest &request)
    {
        // Builds a handler and calls it at once. The id must come from this request, so a fixed
        // reply would be refused.
        return answering(validAnswer, sameID)(request);
    }
    static std::vector<std::pair<int, Failure>> statuses()
    {
        // A redirect such as 302 is a failure here, not something to follow. 504 is reported as a
        // time-out, apart from the other server errors, and 600 lies outside the 5xx range, so it
        // counts as an invalid response.
        return {
            {302, AskFailure::invalidResponse},
            {400, AskFailure::invalidResponse},
            {401, AskFailure::unauthorized},
            {403, AskFailure::forbidden},
            {409, AskFailure::invalidResponse},
            {429, AskFailure::rateLimited},
            {500, AskFailure::server},
            {503, AskFailure::server},
            {504, AskFailure::timedOut},
            {600, AskFailure::invalidResponse},
        };
    }
    static Failure expected(CloudTransportCase transportCase)
    {
        // The shared helper picks the failure for each transport case; this client supplies only
        // its own values for unauthorized and invalid replies.
        return passedOnTransportFailure<Failure>(
            transportCase, AskFailure::unauthorized, AskFailure::invalidResponse);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(AskClient, CloudClientTransportTest, AskClientTraits);

} // namespace
