/*
 * Calls a running development backend over HTTP and checks the status codes and bodies its text,
 * Ask, speech and legal page routes answer with. Each test gets a new fixture, and so a backend of
 * its own with one signed-in user. post() builds and sends a request, and status() reduces it to a
 * code using that user's session. The text and Ask tests derive their refused bodies from a valid
 * one, so a refusal can be put down to the change.
 */
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/RunTask.h"

#include "Backend/CloudRequest.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Lower case matters here: the same UUID in upper case is expected to be refused with 400.
const std::string requestID = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The text, Ask and speech routes as a client other than ours would call them.
class ProductRoutesTest : public testing::Test
{
protected:
    // The token is the whole Authorization value, with no scheme in front. A transport failure is
    // recorded as a test failure and gives an empty response, so the caller can go on.
    CloudResponse post(const QString &route, const nlohmann::json &body, const QString &token,
        const QByteArray &contentType = "application/json")
    {
        CloudRequest request {cloudURL(backend.baseURL(), route), "POST",
            {{"Content-Type", contentType}, {"Authorization", token.toUtf8()}},
            QByteArray::fromStdString(body.dump())};
        auto response = runTask(performCloudRequest(request, backend.sessionConfiguration(), {}));
        EXPECT_TRUE(response.hasValue());
        return response ? response.value() : CloudResponse {};
    }
    int status(const QString &route, const nlohmann::json &body)
    {
        // A response without a status becomes 0, which equals no expected code.
        return post(route, body, sessionToken).statusCode.value_or(0);
    }

    // Declared before the token, since members are initialized in this order and signing in needs
    // a finished backend.
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
};

TEST_F(ProductRoutesTest, TextRouteChecksTheRequestShape)
{
    const QString route = u"api/quillo/v1/text/process"_s;
    const nlohmann::json valid {{"request_id", requestID}, {"text", "hello   there"},
        {"operation", "cleanup"}, {"style", "custom"}, {"custom_instruction", "Be brief."},
        {"target_language", ""}};
    // Works on a copy, so no case affects the next. update() replaces members that exist and adds
    // those that don't.
    const auto with = [&](const nlohmann::json &changes) {
        nlohmann::json body = valid;
        body.update(changes);
        return body;
    };
    // update() can't take a member away, so this case needs a copy of its own.
    nlohmann::json missing = valid;
    missing.erase("target_language");
    struct Case
    {
        const char *name;
        nlohmann::json body;
        int status;
    };
    // Members that aren't overridden stay valid for the custom style. "built-in style with
    // instruction", for example, changes only the style and so leaves "Be brief." behind, which
    // must be refused.
    const Case cases[] = {
        {"valid", valid, 200},
        {"original for direct",
            with({{"style", "direct"}, {"operation", "original"}, {"custom_instruction", ""}}),
            200},
        {"translation", with({{"operation", "translation"}, {"target_language", "de"}}), 200},
        {"upper-case request id", with({{"request_id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}),
            400},
        {"missing member", missing, 400},
        {"extra member", with({{"model", "x"}}), 400},
        {"member not a string", with({{"text", 5}}), 400},
        {"operation not the style's", with({{"operation", "correction"}}), 400},
        {"target outside a translation", with({{"target_language", "de"}}), 400},
        {"unknown target", with({{"operation", "translation"}, {"target_language", "xx"}}), 400},
        {"custom without instruction", with({{"custom_instruction", ""}}), 400},
        {"built-in style with instruction", with({{"style", "light"}}), 400},
        {"blank text", with({{"text", " \n"}}), 400},
    };
    for (const Case &c : cases) {
        // The cases share one expectation, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status(route, c.body), c.status);
    }
    // The body is valid in both calls, leaving the token and then the content type as the only
    // cause of the refusal.
    EXPECT_EQ(post(route, valid, u"not-a-session"_s).statusCode, 401);
    EXPECT_EQ(post(route, valid, sessionToken, "text/plain").statusCode, 400);

    const auto reply = Json::parseObject(post(route, valid, sessionToken).body);
    ASSERT_TRUE(reply);
    // Comparing the whole object also catches extra members. The three spaces shrink to one, and a
    // capital and a full stop are added.
    EXPECT_EQ(*reply, (nlohmann::json {{"request_id", requestID}, {"text", "Hello there."}}));
}

TEST_F(ProductRoutesTest, AskRouteChecksTheRequestShape)
{
    const QString route = u"api/quillo/v1/assistant/ask"_s;
    // An empty selection is valid, but the member must be there as a string: null is refused
    // below.
    const nlohmann::json valid {{"request_id", requestID}, {"instruction", "Translate"},
        {"selected_text", ""}, {"interface_language", "en"}};
    const auto with = [&](const nlohmann::json &changes) {
        nlohmann::json body = valid;
        body.update(changes);
        return body;
    };
    EXPECT_EQ(status(route, valid), 200);
    EXPECT_EQ(status(route, with({{"selected_text", "x"}})), 200);
    EXPECT_EQ(status(route, with({{"instruction", " "}})), 400);
    // The instruction and the selected text have separate limits: 4001 characters are too many for
    // the first, 16001 for the second.
    EXPECT_EQ(status(route, with({{"instruction", std::string(4001, 'a')}})), 400);
    EXPECT_EQ(status(route, with({{"selected_text", std::string(16001, 'a')}})), 400);
    EXPECT_EQ(status(route, with({{"selected_text", nullptr}})), 400);
    EXPECT_EQ(status(route, with({{"request_id", "not-a-uuid"}})), 400);
    EXPECT_EQ(status(route, with({{"extra", ""}})), 400);
    EXPECT_EQ(post(route, valid, u"not-a-session"_s).statusCode, 401);
}

TEST_F(ProductRoutesTest, SpeechRouteLeasesANewKeyPerRequest)
{
    const QString route = u"api/quillo/v1/speech/sessions"_s;
    const nlohmann::json valid {{"request_id", requestID}};
    QStringList keys;
    // Both rounds send the same request id, so repeating an id must not bring back the earlier
    // key.
    for (int i = 0; i < 2; ++i) {
        const CloudResponse response = post(route, valid, sessionToken);
        ASSERT_EQ(response.statusCode, 200);
        const auto reply = Json::parseObject(response.body);
        ASSERT_TRUE(reply);
        // Four members are read below, so the count rules out any other.
        EXPECT_EQ(reply->size(), 4u);
        EXPECT_EQ(Json::requiredString(*reply, "request_id"), QString::fromStdString(requestID));
        EXPECT_EQ(Json::requiredInteger(*reply, "max_session_duration_seconds"), 1800);
        const auto expiresAt = Json::requiredString(*reply, "expires_at");
        ASSERT_TRUE(expiresAt);
        const auto expiry = Iso8601::parse(*expiresAt, Iso8601::FractionalSeconds::excluded);
        ASSERT_TRUE(expiry);
        // Only asks for a time in the future, which keeps the test independent of how long the
        // request took.
        EXPECT_GT(*expiry, QDateTime::currentDateTimeUtc());
        const auto key = Json::requiredString(*reply, "temporary_api_key");
        // An assertion, because the key is dereferenced next and a failure must leave the test
        // before keys[1] is read.
        ASSERT_TRUE(key && !key->isEmpty());
        keys.append(*key);
    }
    EXPECT_NE(keys[0], keys[1]);

    EXPECT_EQ(status(route, {{"request_id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}), 400);
    EXPECT_EQ(status(route, {{"request_id", requestID}, {"extra", ""}}), 400);
    // An explicit empty object: a bare {} would make a null JSON value, not an object lacking its
    // member.
    EXPECT_EQ(status(route, nlohmann::json::object()), 400);
    EXPECT_EQ(post(route, valid, u"not-a-session"_s).statusCode, 401);
    EXPECT_EQ(post(route, valid, u""_s).statusCode, 401);
}

TEST_F(ProductRoutesTest, TheSignInScreensLegalLinksAnswerWithAPage)
{
    for (const QString &route : {u"terms"_s, u"privacy"_s}) {
        SCOPED_TRACE(route.toStdString());
        // No headers are sent, so the pages have to open without a session.
        CloudRequest request {cloudURL(backend.baseURL(), route), "GET", {}, {}};
        const auto response
            = runTask(performCloudRequest(request, backend.sessionConfiguration(), {}));
        ASSERT_TRUE(response.hasValue());
        EXPECT_EQ(response.value().statusCode, 200);
        EXPECT_TRUE(response.value().body.startsWith("<!DOCTYPE html>"));
    }
}

} // namespace
