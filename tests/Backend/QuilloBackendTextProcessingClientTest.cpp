/*
 * Pins down how a text and its configuration become a JSON request, and which replies are taken as
 * a result. The body tests call Body::make directly and need no server. The fixture's tests send
 * through a DevelopmentBackend, then look at both the outcome and the request that the backend
 * recorded. The traits at the end plug the same client into a transport suite shared with other
 * clients. One fixed session ID runs through it all, because a reply counts only if it repeats
 * that ID.
 */
#include "Backend/QuilloBackendTextProcessingClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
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

using Body = QuilloBackendTextProcessingClient::ProcessBody;
using ProcessingOutcome = Result<QString, CloudTextProcessingFailure>;

const QString processingRoute = u"api/quillo/v1/text/process"_s;
// Given in upper case with braces, while sentID is the same UUID in lower case without them. The
// expected bodies therefore prove the format that is sent, not just that a literal came through.
const QUuid sessionID(u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_s);
const QString sentID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

// The target is passed even when translating is false, so a case can show that it is then left out
// of the body.
TextProcessingConfiguration configuration(
    WritingStyle style, bool translating, TranslationTargetLanguage target)
{
    return TextProcessingConfiguration {std::move(style), translating, target, false};
}

// Translating overrides the operation but not the style: deep gives "cleanup" with "deep", and
// with translation on "translation" with "deep". The rows without translation carry German as
// target and still expect an empty target language.
TEST(QuilloBackendTextProcessingClientTest, BodyFollowsStyleAndTranslation)
{
    // Of these three strings only the last, the instruction, turns up in the expected bodies.
    const auto custom = WritingStyle::custom(
        {u"5C1D2E3F-0000-4000-8000-000000000001"_s, u"Formal"_s, u"Write formally."_s});
    using T = TranslationTargetLanguage;
    struct Case
    {
        const char *name;
        TextProcessingConfiguration configuration;
        Body expected;
    };
    const Case cases[] = {
        {"direct", configuration(WritingStyle::direct(), false, T::german),
            {sentID, u"hi"_s, u"original"_s, u"direct"_s, u""_s, u""_s}},
        {"correction", configuration(WritingStyle::correction(), false, T::german),
            {sentID, u"hi"_s, u"correction"_s, u"correction"_s, u""_s, u""_s}},
        {"light", configuration(WritingStyle::light(), false, T::german),
            {sentID, u"hi"_s, u"cleanup"_s, u"light"_s, u""_s, u""_s}},
        {"deep", configuration(WritingStyle::deep(), false, T::german),
            {sentID, u"hi"_s, u"cleanup"_s, u"deep"_s, u""_s, u""_s}},
        {"custom", configuration(custom, false, T::german),
            {sentID, u"hi"_s, u"cleanup"_s, u"custom"_s, u"Write formally."_s, u""_s}},
        {"deep translation", configuration(WritingStyle::deep(), true, T::german),
            {sentID, u"hi"_s, u"translation"_s, u"deep"_s, u""_s, u"de"_s}},
        {"direct translation", configuration(WritingStyle::direct(), true, T::japanese),
            {sentID, u"hi"_s, u"translation"_s, u"direct"_s, u""_s, u"ja"_s}},
        {"custom translation", configuration(custom, true, T::french),
            {sentID, u"hi"_s, u"translation"_s, u"custom"_s, u"Write formally."_s, u"fr"_s}},
    };
    for (const Case &c : cases) {
        // All rows fail on the same line, so the trace is what tells which one did.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Body::make(u"hi"_s, c.configuration, sessionID), c.expected);
    }
}

TEST(QuilloBackendTextProcessingClientTest, BodyHasAllSixKeysInOrderAndTheTextUnchanged)
{
    const Body body = Body::make(u"  so \"quoted\"\n"_s,
        configuration(WritingStyle::light(), false, TranslationTargetLanguage::english), sessionID);
    // Compared byte by byte, so key order and the lack of spaces between members count, and unused
    // fields must be sent as empty strings. In these raw literals \" and \n are two characters
    // each, the JSON escapes of the single characters given above.
    EXPECT_EQ(body.encoded(),
        QByteArray(R"({"request_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                   R"("text":"  so \"quoted\"\n","operation":"cleanup","style":"light",)"
                   R"("custom_instruction":"","target_language":""})"));
}

class TextProcessingClientTest : public testing::Test
{
protected:
    // Runs the coroutine to its end, so a test reads as plain calls. The empty stop token means
    // the call is never cancelled.
    ProcessingOutcome process(const QString &text, const TextProcessingConfiguration &config)
    {
        return runTask(client.processText(text, config, sessionToken, sessionID, {}));
    }
    ProcessingOutcome process(const QString &text = u"hello  world"_s)
    {
        return process(text,
            configuration(WritingStyle::correction(), false, TranslationTargetLanguage::english));
    }

    // Members are built in the order they are declared: the token comes from the backend's
    // accounts and the client needs its URL, so the backend has to stay first.
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendTextProcessingClient client {backend.baseURL(), backend.sessionConfiguration()};
};

TEST_F(TextProcessingClientTest, SendsTheRequestAndReturnsTheBackendText)
{
    const auto outcome = process(u"hello  world"_s);
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome.value(), u"Hello world."_s);

    const auto requests = backend.requests();
    // Exactly one request also rules out a silent repeat, and first() needs a list that isn't
    // empty.
    ASSERT_EQ(requests.size(), 1);
    const BackendRequest &request = requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, processingRoute);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The header holds the bare token, with no scheme before it. Comparing inside EXPECT_TRUE
    // keeps the token's value out of a failure message.
    EXPECT_TRUE(request.header("Authorization") == sessionToken.toUtf8());
    EXPECT_EQ(request.body,
        Body::make(u"hello  world"_s,
            configuration(WritingStyle::correction(), false, TranslationTargetLanguage::english),
            sessionID)
            .encoded());
}

TEST_F(TextProcessingClientTest, TranslationReachesTheBackendWithItsTarget)
{
    const auto outcome = process(u"guten Tag"_s,
        configuration(WritingStyle::deep(), true, TranslationTargetLanguage::italian));
    ASSERT_TRUE(outcome.hasValue());
    // The backend puts the target code it received before the text, so "[it]" shows that Italian
    // arrived.
    EXPECT_EQ(outcome.value(), u"[it] guten Tag"_s);
}

TEST_F(TextProcessingClientTest, ReplyMustEchoTheIdAndCarryText)
{
    struct Case
    {
        const char *name;
        nlohmann::json reply;
        std::optional<QString> text; // nothing: invalidResponse
    };
    const std::string id = sentID.toStdString();
    const std::string upperID = sentID.toUpper().toStdString();
    // The ID is compared as text: upper case is refused although it names the same UUID. Text of
    // white space alone is refused, yet spaces around real text are kept.
    const Case cases[] = {
        {"exact echo", {{"request_id", id}, {"text", "Done."}}, u"Done."_s},
        {"spaces kept", {{"request_id", id}, {"text", "  Done. \n"}}, u"  Done. \n"_s},
        {"extra members", {{"request_id", id}, {"text", "Done."}, {"model", "x"}}, u"Done."_s},
        {"upper-case echo", {{"request_id", upperID}, {"text", "Done."}}, std::nullopt},
        {"other id", {{"request_id", "00000000-0000-4000-8000-000000000000"}, {"text", "Done."}},
            std::nullopt},
        {"missing id", {{"text", "Done."}}, std::nullopt},
        {"id not a string", {{"request_id", 7}, {"text", "Done."}}, std::nullopt},
        {"missing text", {{"request_id", id}}, std::nullopt},
        {"text null", {{"request_id", id}, {"text", nullptr}}, std::nullopt},
        {"blank text", {{"request_id", id}, {"text", " \n\t "}}, std::nullopt},
        {"array", nlohmann::json::array({id, "Done."}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply has status 200 in every row, so a refusal can only come from its content.
        backend.script("POST", processingRoute, BackendReply::json(200, c.reply));
        const auto outcome = process();
        if (c.text) {
            ASSERT_TRUE(outcome.hasValue());
            EXPECT_EQ(outcome.value(), *c.text);
        } else {
            EXPECT_EQ(failure(outcome),
                CloudTextProcessingFailure(CloudTextProcessingError::invalidResponse));
        }
    }
}

// Statuses and transport failures, checked as for every backend client.
struct TextProcessingClientTraits
{
    using Client = QuilloBackendTextProcessingClient;
    using Outcome = ProcessingOutcome;
    using Failure = CloudTextProcessingFailure;
    static inline const QString &route = processingRoute;
    // The request's own time-out, and the shared limit of a reply.
    static constexpr std::chrono::seconds timeout {30};
    static constexpr qsizetype replyLimit = 262144;

    // Hands back the client's task without awaiting it, with the suite's own stop token inside.
    static QCoro::Task<ProcessingOutcome> call(
        Client &client, const QString &sessionToken, std::stop_token stop)
    {
        return client.processText(u"hi"_s,
            configuration(WritingStyle::light(), false, TranslationTargetLanguage::english),
            sessionToken, sessionID, std::move(stop));
    }
    // Can ignore the request because call() sends the same session ID each time, and the reply
    // must echo it.
    static BackendReply accepted(const BackendRequest &)
    {
        return BackendReply::json(200, {{"request_id", sentID.toStdString()}, {"text", "Done."}});
    }
    // 504 stands apart from the other 5xx codes as a time-out, and 600 lies beyond that range, so
    // it counts as an invalid response, as do 302 and the 4xx codes without a meaning of their
    // own.
    static std::vector<std::pair<int, Failure>> statuses()
    {
        using E = CloudTextProcessingError;
        return {
            {302, E::invalidResponse},
            {400, E::invalidResponse},
            {401, E::unauthorized},
            {403, E::forbidden},
            {404, E::invalidResponse},
            {409, E::invalidResponse},
            {429, E::rateLimited},
            {500, E::serviceUnavailable},
            {502, E::serviceUnavailable},
            {503, E::serviceUnavailable},
            {504, E::timedOut},
            {600, E::invalidResponse},
        };
    }
    static Failure expected(CloudTransportCase transportCase)
    {
        return passedOnTransportFailure<Failure>(transportCase,
            CloudTextProcessingError::unauthorized, CloudTextProcessingError::invalidResponse);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(
    TextProcessingClient, CloudClientTransportTest, TextProcessingClientTraits);

} // namespace
