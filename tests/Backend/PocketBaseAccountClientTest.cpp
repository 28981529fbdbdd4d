#include "Backend/PocketBaseAccountClient.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/PocketBaseAccountReplies.h"
#include "Backend/QuilloAuthenticationProof.h"
#include "Backend/ServerRecordIdentifier.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/BackendHangUps.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using TransactionResult = Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>;
using SessionResult = Result<QuilloAccountSession, Failure<QuilloAccountError>>;
using ChallengeResult = Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>;
using DeleteResult = Result<bool, Failure<QuilloAccountDeletionError>>;

const QString transactionsRoute = u"api/quillo/v1/auth/transactions"_s;
const QString exchangeRoute = u"api/quillo/v1/auth/exchange"_s;
const QString refreshRoute = u"api/collections/users/auth-refresh"_s;
const QString challengesRoute = u"api/quillo/v1/account/deletion-challenges"_s;
const QString deleteRoute = u"api/quillo/v1/account/delete"_s;

const QString recordID = u"abc123def456ghi"_s;
const QString verifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
const QString testState = u"Xq3-state-for-the-account-client-tests-0001"_s;
const QString testToken = u"session-token-for-tests"_s;

// The error of a failed call; nothing for a success. A cancellation fails the test.
template<typename T, typename E>
std::optional<E> errorOf(const Result<T, Failure<E>> &result)
{
    if (result)
        return std::nullopt;
    if (isCancellation(result.error())) {
        ADD_FAILURE() << "unexpected cancellation";
        return std::nullopt;
    }
    return std::get<E>(result.error());
}

// The keys of a request body in the order they were sent.
std::vector<std::string> keysOf(const QByteArray &body)
{
    std::vector<std::string> keys;
    const auto object = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
    if (object.is_object()) {
        for (const auto &[key, value] : object.items())
            keys.push_back(key);
    }
    return keys;
}

QString member(const QByteArray &body, const char *key)
{
    const auto object = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return {};
    return QString::fromStdString(object[key].get<std::string>());
}

// A session reply read as `expected`, or refused as invalidResponse when nothing is expected.
// Sessions are compared with == so that a failure never prints the token.
void expectSessionOrRefused(const Result<QuilloAccountSession, Failure<QuilloAccountError>> &result,
    const std::optional<QuilloAccountSession> &expected)
{
    if (!expected) {
        EXPECT_EQ(errorOf(result), QuilloAccountError::invalidResponse);
        return;
    }
    ASSERT_TRUE(result.hasValue());
    EXPECT_TRUE(result.value() == *expected);
    EXPECT_EQ(result.value().name, expected->name);
    EXPECT_EQ(result.value().initials, expected->initials);
}

class PocketBaseAccountClientTest : public testing::Test
{
protected:
    QuilloBackendRuntimeConfiguration runtime() const
    {
        return {
            backend.baseURL(), QUrl(backend.baseURL()), u"test"_s, u"app.quillo.mac.auth.test"_s};
    }

    void scriptJSON(const QString &route, const nlohmann::json &body, int status = 200)
    {
        backend.script("POST", route, BackendReply::json(status, body));
    }

    TransactionResult openTransaction(const QString &language = u"en"_s)
    {
        return runTask(client.createAuthenticationTransaction(
            testState, authenticationCodeChallenge(verifier), language, {}));
    }
    SessionResult exchange(const QString &code = QString(64, u'c'))
    {
        return runTask(client.exchangeAuthorizationCode(recordID, code, testState, verifier, {}));
    }
    SessionResult refresh(const QString &token = testToken)
    {
        return runTask(client.refreshSession(token, {}));
    }
    ChallengeResult requestChallenge(
        const QString &token = testToken, const QString &language = u"en"_s)
    {
        return runTask(client.requestDeletionChallenge(token, language, {}));
    }
    DeleteResult deleteAccount(const QString &code = u"123456"_s,
        const QString &challengeID = recordID, const QString &token = testToken)
    {
        return runTask(client.deleteAccount(token, challengeID, code, {}));
    }

    nlohmann::json transactionReply(const QString &id, const QString &expiresAt) const
    {
        return {{"transaction_id", id.toStdString()},
            {"authorize_url", (backend.baseURL() + u"app/auth?transaction="_s + id).toStdString()},
            {"expires_at", expiresAt.toStdString()}};
    }

    // A GET as the user's browser makes it: no redirect followed.
    struct Page
    {
        int status = 0;
        QByteArray body;
        QByteArray location;
    };
    Page browse(const QUrl &url) const
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setSslConfiguration(*backend.sessionConfiguration().ssl.ready());
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        if (!processEventsUntil([&] { return reply->isFinished(); }))
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->readAll(), reply->rawHeader("Location")};
    }

    DevelopmentBackend backend;
    PocketBaseAccountClient client {runtime(), backend.sessionConfiguration()};
};

// ---- Transactions ----------------------------------------------------------------------

TEST_F(PocketBaseAccountClientTest, TransactionReplyNeedsARecordIdAndAnInternetDateTime)
{
    struct Case
    {
        const char *name;
        QString id;
        QString expiresAt;
        std::optional<QDateTime> expected; // nothing: invalidResponse
    };
    const QDateTime at = QDateTime(QDate(2030, 1, 1), QTime(10, 0), Qt::UTC);
    const Case cases[] = {
        {"valid", recordID, u"2030-01-01T10:00:00Z"_s, at},
        {"numeric offset", recordID, u"2030-01-01T12:00:00+02:00"_s, at},
        {"id of 14", u"abc123def456gh"_s, u"2030-01-01T10:00:00Z"_s, std::nullopt},
        {"id of 16", u"abc123def456ghij"_s, u"2030-01-01T10:00:00Z"_s, std::nullopt},
        {"upper-case id", u"abc123DEF456ghi"_s, u"2030-01-01T10:00:00Z"_s, std::nullopt},
        {"hyphen in id", u"abc123-ef456ghi"_s, u"2030-01-01T10:00:00Z"_s, std::nullopt},
        {"fractional seconds", recordID, u"2030-01-01T10:00:00.123Z"_s, std::nullopt},
        {"date only", recordID, u"2030-01-01"_s, std::nullopt},
        {"no zone", recordID, u"2030-01-01T10:00:00"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scriptJSON(transactionsRoute, transactionReply(c.id, c.expiresAt));
        const auto result = openTransaction();
        if (!c.expected) {
            EXPECT_EQ(errorOf(result), QuilloAccountError::invalidResponse);
            continue;
        }
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value().id, c.id);
        EXPECT_EQ(result.value().authorizeURL,
            QUrl(backend.baseURL() + u"app/auth?transaction="_s + c.id));
        EXPECT_EQ(result.value().expiresAt, *c.expected);
    }
}

TEST_F(PocketBaseAccountClientTest, TransactionReplyWithMissingOrMistypedMembersIsRefused)
{
    auto valid = transactionReply(recordID, u"2030-01-01T10:00:00Z"_s);
    const std::vector<std::pair<const char *, std::function<void(nlohmann::json &)>>> edits {
        {"no transaction_id", [](auto &reply) { reply.erase("transaction_id"); }},
        {"expires_at a number", [](auto &reply) { reply["expires_at"] = 1893492000; }},
        {"authorize_url null", [](auto &reply) { reply["authorize_url"] = nullptr; }},
        {"authorize_url not a URL", [](auto &reply) { reply["authorize_url"] = "https://a b/"; }},
        {"authorize_url for another transaction",
            [this](auto &reply) {
                reply["authorize_url"]
                    = (backend.baseURL() + u"app/auth?transaction=zzz123def456ghi"_s).toStdString();
            }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        nlohmann::json reply = valid;
        edit(reply);
        scriptJSON(transactionsRoute, reply);
        EXPECT_EQ(errorOf(openTransaction()), QuilloAccountError::invalidResponse);
    }
    backend.script("POST", transactionsRoute, BackendReply {200, "[]", {}, 0ms, false});
    EXPECT_EQ(errorOf(openTransaction()), QuilloAccountError::invalidResponse);
}

TEST(AuthorizeURLTest, MustLeadToTheSignInWebsiteForThisTransaction)
{
    struct Case
    {
        const char16_t *url;
        bool valid;
    };
    const Case cases[] = {
        {u"https://quillo.example/app/auth?transaction=abc123def456ghi", true},
        {u"https://quillo.example/fr/app/auth?transaction=abc123def456ghi", true},
        {u"https://quillo.example//fr//app//auth?transaction=abc123def456ghi", true},
        {u"https://quillo.example/fr/app/auth/?transaction=abc123def456ghi", true},
        {u"https://QUILLO.Example/app/auth?transaction=abc123def456ghi", true},
        {u"HTTPS://quillo.example/app/auth?transaction=abc123def456ghi", true},
        {u"https://quillo.example:443/app/auth?transaction=abc123def456ghi", true},
        {u"https://quillo.example:8443/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/zh/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/system/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/xx/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/FR/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/fr/app/auth/more?transaction=abc123def456ghi", false},
        {u"https://quillo.example/app/auth/?transaction=abc123def456ghi", false},
        {u"https://quillo.example/auth?transaction=abc123def456ghi", false},
        {u"https://other.example/app/auth?transaction=abc123def456ghi", false},
        {u"http://quillo.example/app/auth?transaction=abc123def456ghi", false},
        {u"//quillo.example/app/auth?transaction=abc123def456ghi", false},
        {u"https://user@quillo.example/app/auth?transaction=abc123def456ghi", false},
        {u"https://user:secret@quillo.example/app/auth?transaction=abc123def456ghi", false},
        {u"https://quillo.example/app/auth?transaction=abc123def456ghi#top", false},
        {u"https://quillo.example/app/auth?transaction=abc123def456ghi#", false},
        {u"https://quillo.example/app/auth?transaction=abc123def456ghi&method=apple", false},
        {u"https://quillo.example/app/auth?transaction=abc123def456ghi&", false},
        {u"https://quillo.example/app/auth?transaction=zzz123def456ghi", false},
        {u"https://quillo.example/app/auth?transaction", false},
        {u"https://quillo.example/app/auth?transaction=", false},
        {u"https://quillo.example/app/auth?Transaction=abc123def456ghi", false},
        {u"https://quillo.example/app/auth", false},
    };
    const QUrl origin(u"https://quillo.example/"_s);
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.url);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(isValidAuthorizeURL(QUrl(text, QUrl::StrictMode), origin, recordID), c.valid);
    }

    // The origin's port counts the same way; its path plays no part.
    const QUrl withPort(u"https://quillo.example:8443/ignored?x=1"_s);
    EXPECT_TRUE(isValidAuthorizeURL(
        QUrl(u"https://quillo.example:8443/app/auth?transaction=abc123def456ghi"_s), withPort,
        recordID));
    EXPECT_FALSE(
        isValidAuthorizeURL(QUrl(u"https://quillo.example/app/auth?transaction=abc123def456ghi"_s),
            withPort, recordID));
}

TEST_F(PocketBaseAccountClientTest, LanguageCodeDecidesTheLocaleSentOrRefusesWithoutARequest)
{
    struct Case
    {
        QString language;
        std::optional<QString> sent; // nothing: refused before sending
    };
    const Case cases[] = {
        {u"en"_s, u"en"_s},
        {u"fr"_s, u"fr"_s},
        {u"zh"_s, u"zh"_s},
        {u"zh-Hans"_s, u"zh"_s},
        {u"zh-CN"_s, u"zh"_s},
        {u"system"_s, std::nullopt},
        {u"zh-TW"_s, std::nullopt},
        {u"xx"_s, std::nullopt},
        {u"FR"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // An account of its own: the backend sends one code per minute and account.
        const QString token
            = DevelopmentAccounts::of(backend)->signIn(u"ada-%1@example.com"_s.arg(c.language), {});
        backend.clearRequests();
        const auto transaction = openTransaction(c.language);
        const auto challenge = requestChallenge(token, c.language);
        const auto requests = backend.requests();
        if (!c.sent) {
            EXPECT_EQ(errorOf(transaction), QuilloAccountError::invalidResponse);
            EXPECT_EQ(errorOf(challenge), QuilloAccountDeletionError::invalidResponse);
            EXPECT_TRUE(requests.isEmpty());
            continue;
        }
        // The development backend's website answers on the paths the client accepts.
        EXPECT_TRUE(transaction.hasValue());
        EXPECT_TRUE(challenge.hasValue());
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(member(requests[0].body, "locale"), *c.sent);
        EXPECT_EQ(member(requests[1].body, "locale"), *c.sent);
    }
}

// ---- Display name and initials -----------------------------------------------------------

TEST(AccountDisplayNameTest, CollapsesWhiteSpaceAndFallsBackToTheEmail)
{
    struct Case
    {
        const char *name;
        QString serverName;
        QString email;
        QString expected;
    };
    const QString longest = QString(127, u'é') + u'a'; // 255 bytes in UTF-8
    const QString tooLong = QString(128, u'é'); // 256 bytes
    const Case cases[] = {
        {"plain", u"Ada Lovelace"_s, u"ada@example.com"_s, u"Ada Lovelace"_s},
        {"tabs, double spaces, newlines", u"  Ada\tByron  Lovelace\n"_s, u"ada@example.com"_s,
            u"Ada Byron Lovelace"_s},
        {"no-break and ideographic spaces", u"Ada\u00a0Byron\u3000Lovelace"_s, u"ada@example.com"_s,
            u"Ada Byron Lovelace"_s},
        {"255 bytes", longest, u"ada@example.com"_s, longest},
        {"256 bytes", tooLong, u"ada@example.com"_s, u"ada"_s},
        {"empty name", u""_s, u"grace.hopper@example.com"_s, u"grace.hopper"_s},
        {"blank name", u" \t\n"_s, u" grace  hopper @example.com"_s, u"grace hopper"_s},
        {"control character", u"Ada\u0007"_s, u"ada@example.com"_s, u"ada"_s},
        {"format character", u"Ada\u200bLovelace"_s, u"ada@example.com"_s, u"ada"_s},
        {"email without @", u""_s, u"ada"_s, u"ada"_s},
        {"email starting with @", u""_s, u"@example.com"_s, u"Quillo User"_s},
        {"nothing usable", u"\u200e"_s, u""_s, u"Quillo User"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accountDisplayName(c.serverName, c.email), c.expected);
    }
}

TEST(AccountDisplayNameTest, InitialsAreTheFirstCharacterUpperCased)
{
    struct Case
    {
        QString displayName;
        QString expected;
    };
    const Case cases[] = {
        {u"ada lovelace"_s, u"A"_s},
        {u"émile zola"_s, u"É"_s},
        {u"e\u0301mile"_s, u"E\u0301"_s},
        {u"ßtraße"_s, u"SS"_s},
        {u"李小龍"_s, u"李"_s},
        {u"Quillo User"_s, u"Q"_s},
        {u""_s, u"Q"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.displayName.toStdString());
        EXPECT_EQ(accountInitials(c.displayName), c.expected);
    }
}

// ---- Exchange and refresh ----------------------------------------------------------------

TEST_F(PocketBaseAccountClientTest, ExchangeReplyMakesAVerifiedSession)
{
    struct Case
    {
        const char *name;
        std::function<void(nlohmann::json &)> edit;
        std::optional<QuilloAccountSession> expected; // nothing: invalidResponse
    };
    const auto session = [](QString name, QString initials, QString email = u"ada@example.com"_s) {
        return QuilloAccountSession {u"tok"_s, recordID, email, true, name, initials};
    };
    const Case cases[] = {
        {"valid", [](auto &) {}, session(u"Ada Lovelace"_s, u"AL"_s)},
        {"server initials trimmed, own case", [](auto &r) { r["user"]["initials"] = " al\n"; },
            session(u"Ada Lovelace"_s, u"al"_s)},
        {"initials derived",
            [](auto &r) {
                r["user"]["name"] = "émile  zola";
                r["user"]["initials"] = " ";
            },
            session(u"émile zola"_s, u"É"_s)},
        {"name from the email",
            [](auto &r) {
                r["user"]["name"] = "";
                r["user"]["initials"] = "";
            },
            session(u"ada"_s, u"A"_s)},
        {"nothing usable",
            [](auto &r) {
                r["user"]["name"] = "";
                r["user"]["initials"] = "";
                r["user"]["email"] = "@example.com";
            },
            session(u"Quillo User"_s, u"Q"_s, u"@example.com"_s)},
        {"empty token", [](auto &r) { r["token"] = ""; }, std::nullopt},
        {"user id of the wrong form", [](auto &r) { r["user"]["id"] = "ABC123DEF456GHI"; },
            std::nullopt},
        {"email without @", [](auto &r) { r["user"]["email"] = "ada.example.com"; }, std::nullopt},
        {"no initials", [](auto &r) { r["user"].erase("initials"); }, std::nullopt},
        {"name null", [](auto &r) { r["user"]["name"] = nullptr; }, std::nullopt},
        {"user not an object", [](auto &r) { r["user"] = "ada"; }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json reply = {{"token", "tok"},
            {"user",
                {{"id", recordID.toStdString()}, {"email", "ada@example.com"},
                    {"name", "Ada Lovelace"}, {"initials", "AL"}}}};
        c.edit(reply);
        scriptJSON(exchangeRoute, reply);
        expectSessionOrRefused(exchange(), c.expected);
    }
}

TEST_F(PocketBaseAccountClientTest, RefreshReplyNeedsATokenAndARecordIdOfTheServerForm)
{
    struct Case
    {
        const char *name;
        std::function<void(nlohmann::json &)> edit;
        std::optional<QuilloAccountSession> expected; // nothing: invalidResponse
    };
    const auto session
        = [](bool verified, QString name, QString initials, QString email = u"ada@example.com"_s) {
              return QuilloAccountSession {u"tok2"_s, recordID, email, verified, name, initials};
          };
    const Case cases[] = {
        {"valid", [](auto &) {}, session(true, u"Ada Lovelace"_s, u"A"_s)},
        {"unverified without a name",
            [](auto &r) {
                r["record"].erase("name");
                r["record"]["verified"] = false;
            },
            session(false, u"ada"_s, u"A"_s)},
        {"name null", [](auto &r) { r["record"]["name"] = nullptr; },
            session(true, u"ada"_s, u"A"_s)},
        {"email not examined",
            [](auto &r) {
                r["record"]["email"] = "ada";
                r["record"]["name"] = "";
            },
            session(true, u"ada"_s, u"A"_s, u"ada"_s)},
        {"name a number", [](auto &r) { r["record"]["name"] = 7; }, std::nullopt},
        {"empty token", [](auto &r) { r["token"] = ""; }, std::nullopt},
        {"empty record id", [](auto &r) { r["record"]["id"] = ""; }, std::nullopt},
        // The record id later names folders and Keychain accounts: the exchange's rule holds.
        {"upper-case record id", [](auto &r) { r["record"]["id"] = "ABC123DEF456GHI"; },
            std::nullopt},
        {"record id with a slash", [](auto &r) { r["record"]["id"] = "../../def456ghi"; },
            std::nullopt},
        {"short record id", [](auto &r) { r["record"]["id"] = "abc"; }, std::nullopt},
        {"verified missing", [](auto &r) { r["record"].erase("verified"); }, std::nullopt},
        {"verified a string", [](auto &r) { r["record"]["verified"] = "true"; }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json reply = {{"token", "tok2"},
            {"record",
                {{"id", recordID.toStdString()}, {"collectionName", "users"},
                    {"email", "ada@example.com"}, {"verified", true}, {"name", "Ada Lovelace"}}}};
        c.edit(reply);
        scriptJSON(refreshRoute, reply);
        expectSessionOrRefused(refresh(), c.expected);
    }
}

// ---- Deletion ----------------------------------------------------------------------------

TEST_F(PocketBaseAccountClientTest, DeletionChallengeMustPromiseTheFixedTerms)
{
    struct Case
    {
        const char *name;
        nlohmann::json reply;
        bool accepted;
    };
    const std::string id = recordID.toStdString();
    const Case cases[] = {
        {"valid", {{"challenge_id", id}, {"expires_in", 600}, {"retry_after", 60}}, true},
        {"expires_in 900", {{"challenge_id", id}, {"expires_in", 900}, {"retry_after", 60}}, false},
        {"retry_after 30", {{"challenge_id", id}, {"expires_in", 600}, {"retry_after", 30}}, false},
        {"expires_in a float", {{"challenge_id", id}, {"expires_in", 600.0}, {"retry_after", 60}},
            false},
        {"expires_in text", {{"challenge_id", id}, {"expires_in", "600"}, {"retry_after", 60}},
            false},
        {"bad id", {{"challenge_id", "ABC"}, {"expires_in", 600}, {"retry_after", 60}}, false},
        {"no retry_after", {{"challenge_id", id}, {"expires_in", 600}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        scriptJSON(challengesRoute, c.reply);
        const auto result = requestChallenge();
        EXPECT_EQ(backend.requests().size(), 1);
        if (!c.accepted) {
            EXPECT_EQ(errorOf(result), QuilloAccountDeletionError::invalidResponse);
            continue;
        }
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), (AccountDeletionChallengeReply {recordID, 600, 60}));
    }
}

TEST_F(PocketBaseAccountClientTest, DeleteChecksTheCodeAndChallengeBeforeSending)
{
    struct Case
    {
        QString code;
        QString challengeID;
    };
    const Case refused[] = {
        {u"12345"_s, recordID},
        {u"1234567"_s, recordID},
        {u"12a456"_s, recordID},
        {u"12 456"_s, recordID},
        {u"\uff11\uff12\uff13\uff14\uff15\uff16"_s, recordID}, // full-width digits
        {u"\u0661\u0662\u0663\u0664\u0665\u0666"_s, recordID}, // Arabic-Indic digits
        {u"123456"_s, u"ABC123DEF456GHI"_s},
    };
    scriptJSON(deleteRoute, {{"deleted", true}, {"audit_reference", "aud123def456ghi"}});
    for (const Case &c : refused) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(errorOf(deleteAccount(c.code, c.challengeID)),
            QuilloAccountDeletionError::invalidVerification);
    }
    EXPECT_TRUE(backend.requests().isEmpty());

    const auto result = deleteAccount(u"012345"_s);
    ASSERT_TRUE(result.hasValue());
    EXPECT_FALSE(result.value());
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests()[0].body, R"({"challenge_id":"abc123def456ghi","code":"012345"})");
}

TEST_F(PocketBaseAccountClientTest, DeleteReplyNamesAppleOrNoProvider)
{
    struct Case
    {
        const char *name;
        nlohmann::json reply;
        std::optional<bool> expected; // nothing: invalidResponse
    };
    const std::string audit = "aud123def456ghi";
    const Case cases[] = {
        {"no provider", {{"deleted", true}, {"audit_reference", audit}}, false},
        {"provider null",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", nullptr}},
            false},
        {"apple",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", "apple"}},
            true},
        {"google",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", "google"}},
            std::nullopt},
        {"Apple",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", "Apple"}},
            std::nullopt},
        {"provider empty",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", ""}},
            std::nullopt},
        {"provider a bool",
            {{"deleted", true}, {"audit_reference", audit}, {"provider_action_required", true}},
            std::nullopt},
        {"not deleted", {{"deleted", false}, {"audit_reference", audit}}, std::nullopt},
        {"bad audit reference", {{"deleted", true}, {"audit_reference", "AUD-1"}}, std::nullopt},
        {"no audit reference", {{"deleted", true}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scriptJSON(deleteRoute, c.reply);
        const auto result = deleteAccount();
        if (!c.expected) {
            EXPECT_EQ(errorOf(result), QuilloAccountDeletionError::invalidResponse);
            continue;
        }
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), *c.expected);
    }
}

// ---- Status codes and transport ----------------------------------------------------------

TEST_F(PocketBaseAccountClientTest, StatusCodesMapPerErrorFamily)
{
    using A = QuilloAccountError;
    using D = QuilloAccountDeletionError;
    struct Case
    {
        int status;
        A signIn;
        D deletion;
    };
    const Case cases[] = {
        {400, A::invalidResponse, D::invalidVerification},
        {401, A::unauthorized, D::sessionExpired},
        {403, A::forbidden, D::sessionExpired},
        {404, A::invalidResponse, D::invalidResponse},
        {409, A::invalidResponse, D::invalidResponse},
        {429, A::invalidResponse, D::rateLimited},
        {500, A::server, D::unavailable},
        {503, A::server, D::unavailable},
        {504, A::server, D::unavailable},
        {599, A::server, D::unavailable},
        {302, A::invalidResponse, D::invalidResponse},
    };
    const nlohmann::json body = {{"code", 1}, {"message", "no"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        for (const QString &route : {transactionsRoute, exchangeRoute, refreshRoute})
            scriptJSON(route, body, c.status);
        scriptJSON(challengesRoute, body, c.status);
        scriptJSON(deleteRoute, body, c.status);
        EXPECT_EQ(errorOf(openTransaction()), c.signIn);
        EXPECT_EQ(errorOf(exchange()), c.signIn);
        EXPECT_EQ(errorOf(refresh()), c.signIn);
        EXPECT_EQ(errorOf(requestChallenge()), c.deletion);
        EXPECT_EQ(errorOf(deleteAccount()), c.deletion);
    }

    // A success that is no JSON object.
    backend.script("POST", refreshRoute, BackendReply {200, "not json", {}, 0ms, false});
    EXPECT_EQ(errorOf(refresh()), A::invalidResponse);
    backend.script("POST", challengesRoute, BackendReply {201, "[1]", {}, 0ms, false});
    EXPECT_EQ(errorOf(requestChallenge()), D::invalidResponse);
}

TEST_F(PocketBaseAccountClientTest, TransportFailuresAreNetworkErrors)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    PocketBaseAccountClient unreachable(
        {u"https://127.0.0.1:%1/"_s.arg(port), QUrl(backend.baseURL()), u"test"_s,
            u"app.quillo.mac.auth.test"_s},
        backend.sessionConfiguration());

    EXPECT_EQ(
        errorOf(runTask(unreachable.refreshSession(testToken, {}))), QuilloAccountError::network);
    EXPECT_EQ(errorOf(runTask(unreachable.requestDeletionChallenge(testToken, u"en"_s, {}))),
        QuilloAccountDeletionError::network);
}

// Qt's HTTP layer would send the request again on a new connection: one deletion request
// mailed four codes.
TEST_F(PocketBaseAccountClientTest, ACallWhoseConnectionEndsWithoutAReplyIsSentOnce)
{
    using A = QuilloAccountError;
    using D = QuilloAccountDeletionError;
    for (const BackendHangUp &c : backendHangUps) {
        SCOPED_TRACE(c.name);
        BackendReply reply;
        c.applyTo(reply);
        for (const QString &route :
            {transactionsRoute, exchangeRoute, refreshRoute, challengesRoute, deleteRoute})
            backend.script("POST", route, reply);
        backend.clearRequests();

        EXPECT_EQ(errorOf(openTransaction()), A::network);
        EXPECT_EQ(errorOf(exchange()), A::network);
        EXPECT_EQ(errorOf(refresh()), A::network);
        EXPECT_EQ(errorOf(requestChallenge()), D::network);
        EXPECT_EQ(errorOf(deleteAccount()), D::network);
        EXPECT_EQ(backend.requests().size(), 5);
    }
}

TEST_F(PocketBaseAccountClientTest, RequestsTimeOutAfterThirtySecondsOnTheSessionClock)
{
    ManualClock clock;
    CloudSessionConfiguration configuration = backend.sessionConfiguration();
    configuration.clock = &clock;
    PocketBaseAccountClient timed(runtime(), configuration);
    BackendReply hanging;
    hanging.hang = true;
    backend.script("POST", refreshRoute, hanging);
    backend.script("POST", deleteRoute, hanging);

    RunningTask refreshing(timed.refreshSession(testToken, {}));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));
    EXPECT_EQ(clock.nextDeadline(), clock.continuousTime() + 30s);
    EXPECT_TRUE(clock.runToDeadline([&] { return refreshing.isFinished(); }));
    EXPECT_EQ(errorOf(refreshing.wait()), QuilloAccountError::network);

    RunningTask deleting(timed.deleteAccount(testToken, recordID, u"123456"_s, {}));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 2; }));
    EXPECT_EQ(clock.nextDeadline(), clock.continuousTime() + 30s);
    EXPECT_TRUE(clock.runToDeadline([&] { return deleting.isFinished(); }));
    EXPECT_EQ(errorOf(deleting.wait()), QuilloAccountDeletionError::network);
}

TEST_F(PocketBaseAccountClientTest, StoppingTheTokenCancelsTheCall)
{
    BackendReply hanging;
    hanging.hang = true;
    backend.script("POST", exchangeRoute, hanging);
    std::stop_source stop;
    RunningTask exchanging(client.exchangeAuthorizationCode(
        recordID, QString(64, u'c'), testState, verifier, stop.get_token()));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));
    stop.request_stop();
    const auto &result = exchanging.wait();
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(isCancellation(result.error()));

    // Stopped before it starts: nothing is sent.
    backend.clearRequests();
    const auto deleted
        = runTask(client.deleteAccount(testToken, recordID, u"123456"_s, stop.get_token()));
    ASSERT_FALSE(deleted.hasValue());
    EXPECT_TRUE(isCancellation(deleted.error()));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// ---- The whole road through the development backend -----------------------------------

TEST_F(PocketBaseAccountClientTest, SignInRefreshAndDeletionThroughTheBackend)
{
    const auto proof = makeAuthenticationProof();
    ASSERT_TRUE(proof.hasValue());

    // The transaction, in French.
    const auto transaction = runTask(client.createAuthenticationTransaction(
        proof.value().state, proof.value().codeChallenge, u"fr"_s, {}));
    ASSERT_TRUE(transaction.hasValue());
    EXPECT_TRUE(isServerRecordIdentifier(transaction.value().id));
    EXPECT_EQ(transaction.value().authorizeURL.path(), u"/fr/app/auth"_s);
    auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, transactionsRoute);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(requests[0].header("Authorization").isEmpty());
    EXPECT_EQ(
        keysOf(requests[0].body), (std::vector<std::string> {"state", "locale", "code_challenge"}));
    EXPECT_TRUE(member(requests[0].body, "state") == proof.value().state);
    EXPECT_TRUE(member(requests[0].body, "code_challenge") == proof.value().codeChallenge);

    // The browser: the website's page, then its sign-in, which returns to the program.
    FakeURLOpener desktop;
    BrowserAuthenticationPresenter presenter(desktop);
    const auto opened = browserURL(transaction.value(), QuilloAuthenticationMethod::apple);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(presenter.open(*opened));
    ASSERT_EQ(desktop.openedURLs.size(), 1);
    const QUrlQuery openedQuery(desktop.openedURLs[0]);
    EXPECT_EQ(openedQuery.queryItems(),
        (QList<std::pair<QString, QString>> {
            {u"transaction"_s, transaction.value().id}, {u"method"_s, u"apple"_s}}));

    const Page page = browse(desktop.openedURLs[0]);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Sign in"));
    EXPECT_TRUE(page.body.contains(transaction.value().id.toUtf8()));

    const Page signedIn = browse(QUrl(backend.baseURL() + u"app/auth/complete?transaction="_s
        + transaction.value().id + u"&method=apple&email=ada%40example.com&name=Ada+Lovelace"_s));
    EXPECT_EQ(signedIn.status, 302);
    const QUrl callback(QString::fromUtf8(signedIn.location));
    EXPECT_EQ(callback.scheme(), u"quillo"_s);
    EXPECT_EQ(callback.host(), u"auth"_s);
    EXPECT_EQ(callback.path(), u"/callback"_s);
    const QUrlQuery callbackQuery(callback);
    const QString code = callbackQuery.queryItemValue(u"code"_s, QUrl::FullyDecoded);
    EXPECT_GE(code.size(), 43);
    EXPECT_LE(code.size(), 128);
    EXPECT_TRUE(
        callbackQuery.queryItemValue(u"state"_s, QUrl::FullyDecoded) == proof.value().state);

    // The exchange proves the verifier.
    backend.clearRequests();
    const auto session = runTask(client.exchangeAuthorizationCode(
        transaction.value().id, code, proof.value().state, proof.value().codeVerifier, {}));
    ASSERT_TRUE(session.hasValue());
    EXPECT_FALSE(session.value().token.isEmpty());
    EXPECT_TRUE(isServerRecordIdentifier(session.value().userID));
    EXPECT_EQ(session.value().email, u"ada@example.com"_s);
    EXPECT_TRUE(session.value().verified);
    EXPECT_EQ(session.value().name, u"Ada Lovelace"_s);
    EXPECT_EQ(session.value().initials, u"A"_s);
    requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(keysOf(requests[0].body),
        (std::vector<std::string> {"transaction_id", "code", "state", "code_verifier"}));
    EXPECT_TRUE(requests[0].header("Authorization").isEmpty());

    // The refresh carries the raw token, no scheme word.
    backend.clearRequests();
    const auto refreshed = refresh(session.value().token);
    ASSERT_TRUE(refreshed.hasValue());
    EXPECT_FALSE(refreshed.value().token == session.value().token);
    EXPECT_EQ(refreshed.value().userID, session.value().userID);
    EXPECT_EQ(refreshed.value().name, u"Ada Lovelace"_s);
    requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, refreshRoute);
    EXPECT_TRUE(requests[0].header("Authorization") == session.value().token.toUtf8());
    EXPECT_EQ(requests[0].body, "{}");

    // Deletion: the code is e-mailed, then confirmed.
    backend.clearRequests();
    const QString token = refreshed.value().token;
    const auto challenge = requestChallenge(token, u"fr"_s);
    ASSERT_TRUE(challenge.hasValue());
    EXPECT_EQ(challenge.value().expiresInSeconds, 600);
    EXPECT_EQ(challenge.value().retryAfterSeconds, 60);
    requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, R"({"locale":"fr"})");
    EXPECT_TRUE(requests[0].header("Authorization") == token.toUtf8());

    const auto *mailed = DevelopmentAccounts::of(backend)->deletionChallenge(challenge.value().id);
    ASSERT_NE(mailed, nullptr);
    const QString wrongCode = mailed->code == u"000000" ? u"000001"_s : u"000000"_s;
    EXPECT_EQ(errorOf(deleteAccount(wrongCode, challenge.value().id, token)),
        QuilloAccountDeletionError::invalidVerification);
    backend.clearRequests();
    const auto deleted = deleteAccount(mailed->code, challenge.value().id, token);
    ASSERT_TRUE(deleted.hasValue());
    EXPECT_TRUE(deleted.value()); // signed in with Apple
    requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(keysOf(requests[0].body), (std::vector<std::string> {"challenge_id", "code"}));
    EXPECT_TRUE(requests[0].header("Authorization") == token.toUtf8());

    // The account and every token of it are gone.
    EXPECT_EQ(errorOf(refresh(token)), QuilloAccountError::unauthorized);
    EXPECT_EQ(errorOf(refresh(session.value().token)), QuilloAccountError::unauthorized);
    EXPECT_EQ(errorOf(requestChallenge(token)), QuilloAccountDeletionError::sessionExpired);
}

TEST_F(PocketBaseAccountClientTest, BackendRefusesAWrongVerifierAndAReusedTransaction)
{
    const auto proof = makeAuthenticationProof();
    ASSERT_TRUE(proof.hasValue());
    const auto transaction = runTask(client.createAuthenticationTransaction(
        proof.value().state, proof.value().codeChallenge, u"en"_s, {}));
    ASSERT_TRUE(transaction.hasValue());
    EXPECT_EQ(transaction.value().authorizeURL.path(), u"/app/auth"_s);
    const auto code = DevelopmentAccounts::of(backend)->completeSignIn(
        transaction.value().id, u"grace@example.com"_s, {}, u"email"_s);
    ASSERT_TRUE(code);

    const auto wrongVerifier = runTask(client.exchangeAuthorizationCode(
        transaction.value().id, *code, proof.value().state, verifier, {}));
    EXPECT_EQ(errorOf(wrongVerifier), QuilloAccountError::invalidResponse);
    // The transaction was used up by the failed attempt.
    const auto retried = runTask(client.exchangeAuthorizationCode(
        transaction.value().id, *code, proof.value().state, proof.value().codeVerifier, {}));
    EXPECT_EQ(errorOf(retried), QuilloAccountError::invalidResponse);
}

TEST_F(PocketBaseAccountClientTest, BackendThrottlesResendsAndNeedsNoProviderActionForEmail)
{
    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    const QString token = accounts.signIn(u"grace@example.com"_s, u"Grace"_s, u"email"_s);
    const auto challenge = requestChallenge(token);
    ASSERT_TRUE(challenge.hasValue());
    // Another code within the resend wait is refused; the first one stays good.
    EXPECT_EQ(errorOf(requestChallenge(token)), QuilloAccountDeletionError::rateLimited);
    const auto deleted = deleteAccount(
        accounts.deletionChallenge(challenge.value().id)->code, challenge.value().id, token);
    ASSERT_TRUE(deleted.hasValue());
    EXPECT_FALSE(deleted.value());
}

} // namespace
