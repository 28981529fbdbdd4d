/*
 * Sends the account calls to the backend and turns each outcome into a value or an error of the
 * call's own family. The public methods check what they can locally, build a JSON body and name a
 * route and a reply reader. They all pass through sendAccountRequest, which waits for the reply,
 * sorts out cancellation, transport failures and statuses, and hands only 2xx bodies to the
 * reader. ErrorFamily supplies the error values, so that one function serves both sign-in and
 * deletion.
 */
#include "Backend/PocketBaseAccountClient.h"

#include "Backend/PocketBaseAccountReplies.h"
#include "Backend/ServerRecordIdentifier.h"
#include "Support/Json.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// Given to every account request, as all of them are built in sendAccountRequest.
constexpr std::chrono::seconds requestTimeout {30};

// The status rules and fallbacks of one error family.
template<typename Error>
struct ErrorFamily;

// Sign-in and refresh tell 401 from 403, while statuses without a rule, such as 400, 404 or 429,
// become an invalid response.
template<>
struct ErrorFamily<QuilloAccountError>
{
    static constexpr QuilloAccountError network = QuilloAccountError::network;
    static constexpr QuilloAccountError invalidResponse = QuilloAccountError::invalidResponse;

    static QuilloAccountError forStatus(int status)
    {
        if (status == 401)
            return QuilloAccountError::unauthorized;
        if (status == 403)
            return QuilloAccountError::forbidden;
        if (status >= 500 && status <= 599)
            return QuilloAccountError::server;
        return QuilloAccountError::invalidResponse;
    }
};

// Deletion reads the same statuses differently: 400 means the code was not accepted, 401 and 403
// both mean that the session no longer serves, and 429 has an error of its own. A 404 still falls
// through to the invalid response.
template<>
struct ErrorFamily<QuilloAccountDeletionError>
{
    static constexpr QuilloAccountDeletionError network = QuilloAccountDeletionError::network;
    static constexpr QuilloAccountDeletionError invalidResponse
        = QuilloAccountDeletionError::invalidResponse;

    static QuilloAccountDeletionError forStatus(int status)
    {
        if (status == 400)
            return QuilloAccountDeletionError::invalidVerification;
        if (status == 401 || status == 403)
            return QuilloAccountDeletionError::sessionExpired;
        if (status == 429)
            return QuilloAccountDeletionError::rateLimited;
        if (status >= 500 && status <= 599)
            return QuilloAccountDeletionError::unavailable;
        return QuilloAccountDeletionError::invalidResponse;
    }
};

// The value a reply reader makes of a 2xx body.
template<typename Reader>
using ReadValue = typename std::invoke_result_t<Reader &, const QByteArray &>::value_type;

// One account call: POST `body` to `route`, with the session token as "Authorization" when
// given. The 2xx reply's body as `read` decodes it, or the family's invalid response when `read`
// rejects it; any other status maps by the family's table without its body being read.
template<typename Error, typename Reader>
QCoro::Task<Result<ReadValue<Reader>, Failure<Error>>> sendAccountRequest(QString baseURL,
    CloudSessionConfiguration configuration, QString route, nlohmann::ordered_json body,
    std::optional<QString> sessionToken, Reader read, std::stop_token token)
{
    using Family = ErrorFamily<Error>;

    // The parameters of this coroutine are taken by value, so its frame owns the configuration,
    // the reader and the token across the wait below, whatever happens to the caller's copies.
    CloudRequest request
        = jsonPostRequest(baseURL, route, Json::serialize(body), requestTimeout, sessionToken);
    auto reply = co_await performCloudRequest(std::move(request), configuration, token);
    // Checked before the reply is looked at: once a stop was requested, the call ends as cancelled
    // even if a complete reply or an error arrived in the meantime.
    if (token.stop_requested())
        co_return Cancellation {};
    if (!reply) {
        if (isCancellation(reply.error()))
            co_return Cancellation {};
        // Cancellation has returned above, so the error must hold a QuilloCloudError here;
        // std::get throws if it holds anything else.
        const QuilloCloudError error = std::get<QuilloCloudError>(reply.error());
        // Only a timeout or an unavailable backend counts as a network error. The other cloud
        // errors are reported as an invalid response.
        const bool transport
            = error == QuilloCloudError::timedOut || error == QuilloCloudError::unavailable;
        co_return transport ? Family::network : Family::invalidResponse;
    }

    const CloudResponse &response = reply.value();
    if (!response.statusCode)
        co_return Family::invalidResponse;
    const int status = *response.statusCode;
    // A redirect is not a success either: a 302 goes to forStatus, which has no rule for it in
    // either family and gives the invalid response.
    if (status < 200 || status > 299)
        co_return Family::forStatus(status);
    // The optional says whether the body was readable, and its content is the result. For deletion
    // this is an optional bool, so a contained false passes the test below and is returned as a
    // success.
    std::optional<ReadValue<Reader>> value = read(response.body);
    if (!value)
        co_return Family::invalidResponse;
    co_return std::move(*value);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The website language sent with the transaction and deletion-code calls.
std::optional<QString> accountLocale(const QString &languageCode)
{
    // Both codes for simplified Chinese are sent as "zh". They are matched before the general
    // test, which would return a known code unchanged. A code that is neither mapped nor a website
    // language gives nothing, and the callers then send no request.
    if (languageCode == u"zh-Hans" || languageCode == u"zh-CN")
        return u"zh"_s;
    if (isWebsiteLanguageCode(languageCode))
        return languageCode;
    return std::nullopt;
}

} // namespace

PocketBaseAccountClient::PocketBaseAccountClient(
    const QuilloBackendRuntimeConfiguration &runtime, CloudSessionConfiguration configuration)
    : baseURL(runtime.baseURL)
    , authWebOrigin(runtime.authWebOrigin)
    , configuration(std::move(configuration))
{ }

QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
PocketBaseAccountClient::createAuthenticationTransaction(
    QString state, QString codeChallenge, QString languageCode, std::stop_token token)
{
    // An unsupported language ends the call here, before anything is sent, with the same error as
    // an unreadable reply.
    const auto locale = accountLocale(languageCode);
    if (!locale)
        co_return QuilloAccountError::invalidResponse;
    const nlohmann::ordered_json body = {
        {"state", utf8(state)},
        {"locale", utf8(*locale)},
        {"code_challenge", utf8(codeChallenge)},
    };
    // The origin is copied into the reader, which therefore needs nothing from this object when it
    // runs after the wait. The other readers are plain functions, because only this reply is
    // checked against a configured value.
    const auto readTransaction = [origin = authWebOrigin](const QByteArray &reply) {
        return PocketBaseAccountReplies::readTransaction(reply, origin);
    };
    co_return co_await sendAccountRequest<QuilloAccountError>(baseURL, configuration,
        u"api/quillo/v1/auth/transactions"_s, body, std::nullopt, readTransaction, token);
}

QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
PocketBaseAccountClient::exchangeAuthorizationCode(
    QString transactionID, QString code, QString state, QString codeVerifier, std::stop_token token)
{
    const nlohmann::ordered_json body = {
        {"transaction_id", utf8(transactionID)},
        {"code", utf8(code)},
        {"state", utf8(state)},
        {"code_verifier", utf8(codeVerifier)},
    };
    // No session token is passed, since this call is the one that obtains it; the code and its
    // verifier travel in the body.
    co_return co_await sendAccountRequest<QuilloAccountError>(baseURL, configuration,
        u"api/quillo/v1/auth/exchange"_s, body, std::nullopt,
        PocketBaseAccountReplies::readExchange, token);
}

QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
PocketBaseAccountClient::refreshSession(QString sessionToken, std::stop_token token)
{
    // The session token is sent as "Authorization" and the body is an empty JSON object. The
    // session returned carries the token from the reply, which takes the place of the one passed
    // in.
    co_return co_await sendAccountRequest<QuilloAccountError>(baseURL, configuration,
        u"api/collections/users/auth-refresh"_s, nlohmann::ordered_json::object(), sessionToken,
        PocketBaseAccountReplies::readRefresh, token);
}

QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
PocketBaseAccountClient::requestDeletionChallenge(
    QString sessionToken, QString languageCode, std::stop_token token)
{
    const auto locale = accountLocale(languageCode);
    if (!locale)
        co_return QuilloAccountDeletionError::invalidResponse;
    const nlohmann::ordered_json body = {{"locale", utf8(*locale)}};
    co_return co_await sendAccountRequest<QuilloAccountDeletionError>(baseURL, configuration,
        u"api/quillo/v1/account/deletion-challenges"_s, body, sessionToken,
        PocketBaseAccountReplies::readDeletionChallenge, token);
}

QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>>
PocketBaseAccountClient::deleteAccount(
    QString sessionToken, QString challengeID, QString code, std::stop_token token)
{
    // Compares with '0' to '9' because QChar::isDigit() would also accept the decimal digits of
    // other scripts. "012345" passes; "12345" and "12 456" do not.
    const bool sixDigits = code.size() == 6
        && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A malformed code or challenge is answered locally with the error that a 400 from the server
    // would give, so callers handle both in one way.
    if (!sixDigits || !isServerRecordIdentifier(challengeID))
        co_return QuilloAccountDeletionError::invalidVerification;
    const nlohmann::ordered_json body = {
        {"challenge_id", utf8(challengeID)},
        {"code", utf8(code)},
    };
    // A successful result does not mean true: the bool says whether a step at Apple remains, and
    // false is a completed deletion without one.
    co_return co_await sendAccountRequest<QuilloAccountDeletionError>(baseURL, configuration,
        u"api/quillo/v1/account/delete"_s, body, sessionToken,
        PocketBaseAccountReplies::readDeletion, token);
}

} // namespace Quillo
