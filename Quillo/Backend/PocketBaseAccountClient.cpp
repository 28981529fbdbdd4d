#include "Backend/PocketBaseAccountClient.h"

#include "Backend/ServerRecordIdentifier.h"
#include "Localization/InterfaceLanguage.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QByteArray>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <optional>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr std::chrono::seconds requestTimeout {30};
// What the backend promises for every deletion code; a reply naming other terms is not ours.
constexpr int deletionCodeValiditySeconds = 600;
constexpr int deletionCodeResendSeconds = 60;

// The status rules and fallbacks of one error family.
template<typename Error>
struct ErrorFamily;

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

// A successful reply's JSON object. (A bare nlohmann::json would convert from the error
// enumerations and blur the two sides of a Result.)
struct ReplyObject
{
    template<std::same_as<nlohmann::json> Object>
    explicit ReplyObject(Object object) : members(std::move(object))
    { }

    nlohmann::json members;
};

// One account call: POST `body` to `route`, with the session token as "Authorization" when
// given. A 2xx reply must be a JSON object; any other status maps by the family's table
// without its body being read.
template<typename Error>
QCoro::Task<Result<ReplyObject, Failure<Error>>> sendAccountRequest(QString baseURL,
    CloudSessionConfiguration configuration, QString route, nlohmann::ordered_json body,
    std::optional<QString> sessionToken, std::stop_token token)
{
    using Family = ErrorFamily<Error>;

    CloudRequest request
        = jsonPostRequest(baseURL, route, Json::serialize(body), requestTimeout, sessionToken);
    auto reply = co_await performCloudRequest(std::move(request), configuration, token);
    if (token.stop_requested())
        co_return Cancellation {};
    if (!reply) {
        if (isCancellation(reply.error()))
            co_return Cancellation {};
        const QuilloCloudError error = std::get<QuilloCloudError>(reply.error());
        const bool transport
            = error == QuilloCloudError::timedOut || error == QuilloCloudError::unavailable;
        co_return transport ? Family::network : Family::invalidResponse;
    }

    const CloudResponse &response = reply.value();
    if (!response.statusCode)
        co_return Family::invalidResponse;
    const int status = *response.statusCode;
    if (status < 200 || status > 299)
        co_return Family::forStatus(status);
    auto object = Json::parseObject(response.body);
    if (!object)
        co_return Family::invalidResponse;
    co_return ReplyObject(std::move(*object));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

bool isInterfaceLanguageCode(QStringView code)
{
    const auto language = fromRawValue<InterfaceLanguage>(code);
    return language && *language != InterfaceLanguage::system;
}

// The website language sent with the transaction and deletion-code calls.
std::optional<QString> accountLocale(const QString &languageCode)
{
    if (languageCode == u"zh-Hans" || languageCode == u"zh-CN")
        return u"zh"_s;
    if (isInterfaceLanguageCode(languageCode))
        return languageCode;
    return std::nullopt;
}

// A query item of an encoded query: its name, and its value when it has one ("=" present).
struct QueryItem
{
    QString name;
    std::optional<QString> value;
};

QList<QueryItem> queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return items;
    // Empty pieces ("a=1&") are items too, so that no stray separator passes unnoticed.
    for (const QString &piece : query.split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        const auto decoded
            = [](QStringView text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (equals < 0)
            items.append({decoded(piece), std::nullopt});
        else
            items.append({decoded(QStringView(piece).left(equals)),
                decoded(QStringView(piece).sliced(equals + 1))});
    }
    return items;
}

// Equal when both are absent (empty), or both present and equal ignoring case.
bool sameIgnoringCase(const QString &left, const QString &right)
{
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

bool isAuthorizePath(const QString &path)
{
    if (path == u"/app/auth")
        return true;
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    // The website serves simplified Chinese under no language segment of this form.
    return pieces.size() == 3 && isInterfaceLanguageCode(pieces[0]) && pieces[0] != u"zh"
        && pieces[1] == u"app" && pieces[2] == u"auth";
}

// White space collapsed; nothing when the result is empty, longer than 255 bytes in UTF-8 or
// holds a control or format character.
std::optional<QString> collapsedDisplayText(const QString &text)
{
    std::u32string collapsed;
    bool pendingSpace = false;
    for (const char32_t scalar : Unicode::scalars(text)) {
        if (Unicode::isWhitespaceOrNewline(scalar)) {
            pendingSpace = !collapsed.empty();
            continue;
        }
        if (Unicode::isControlOrFormat(scalar))
            return std::nullopt;
        if (pendingSpace)
            collapsed.push_back(U' ');
        pendingSpace = false;
        collapsed.push_back(scalar);
    }
    if (collapsed.empty())
        return std::nullopt;
    const QString result = QString::fromUcs4(collapsed.data(), qsizetype(collapsed.size()));
    if (result.toUtf8().size() > 255)
        return std::nullopt;
    return result;
}

const QString fallbackDisplayName = u"Quillo User"_s;

} // namespace

bool isValidAuthorizeURL(const QUrl &url, const QUrl &authWebOrigin, QStringView transactionID)
{
    if (!url.isValid() || !authWebOrigin.isValid())
        return false;
    if (!sameIgnoringCase(url.scheme(), authWebOrigin.scheme())
        || !sameIgnoringCase(url.host(), authWebOrigin.host()))
        return false;
    if (url.port(443) != authWebOrigin.port(443))
        return false;
    if (!url.userInfo().isEmpty() || url.authority().contains(u'@') || url.hasFragment())
        return false;
    if (!isAuthorizePath(url.path(QUrl::FullyDecoded)))
        return false;
    const QList<QueryItem> items = queryItems(url);
    return items.size() == 1 && items[0].name == u"transaction" && items[0].value
        && *items[0].value == transactionID;
}

QString accountDisplayName(const QString &name, const QString &email)
{
    if (auto collapsed = collapsedDisplayText(name))
        return *collapsed;
    const qsizetype at = email.indexOf(u'@');
    if (auto collapsed = collapsedDisplayText(at < 0 ? email : email.left(at)))
        return *collapsed;
    return fallbackDisplayName;
}

QString accountInitials(const QString &displayName)
{
    const auto isVisible = [](char32_t scalar) {
        return !Unicode::isWhitespaceOrNewline(scalar) && !Unicode::isControlOrFormat(scalar);
    };
    for (const QString &character : Unicode::graphemes(displayName)) {
        const std::u32string scalars = Unicode::scalars(character);
        if (std::any_of(scalars.begin(), scalars.end(), isVisible))
            return Unicode::uppercased(character);
    }
    return fallbackDisplayName.left(1);
}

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
    const auto locale = accountLocale(languageCode);
    if (!locale)
        co_return QuilloAccountError::invalidResponse;
    const nlohmann::ordered_json body = {
        {"state", utf8(state)},
        {"locale", utf8(*locale)},
        {"code_challenge", utf8(codeChallenge)},
    };
    auto reply = co_await sendAccountRequest<QuilloAccountError>(
        baseURL, configuration, u"api/quillo/v1/auth/transactions"_s, body, std::nullopt, token);
    if (!reply)
        co_return reply.error();

    const nlohmann::json &object = reply.value().members;
    const auto id = Json::requiredString(object, "transaction_id");
    const auto authorizeText = Json::requiredString(object, "authorize_url");
    const auto expiresText = Json::requiredString(object, "expires_at");
    if (!id || !authorizeText || !expiresText || !isServerRecordIdentifier(*id))
        co_return QuilloAccountError::invalidResponse;
    const QUrl authorizeURL(*authorizeText, QUrl::StrictMode);
    if (!isValidAuthorizeURL(authorizeURL, authWebOrigin, *id))
        co_return QuilloAccountError::invalidResponse;
    const auto expiresAt = Iso8601::parse(*expiresText, Iso8601::FractionalSeconds::excluded);
    if (!expiresAt)
        co_return QuilloAccountError::invalidResponse;
    co_return QuilloAuthenticationTransaction {*id, authorizeURL, *expiresAt};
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
    auto reply = co_await sendAccountRequest<QuilloAccountError>(
        baseURL, configuration, u"api/quillo/v1/auth/exchange"_s, body, std::nullopt, token);
    if (!reply)
        co_return reply.error();

    const nlohmann::json &object = reply.value().members;
    const auto sessionToken = Json::requiredString(object, "token");
    const nlohmann::json *user = Json::requiredObject(object, "user");
    if (!sessionToken || user == nullptr)
        co_return QuilloAccountError::invalidResponse;
    const auto userID = Json::requiredString(*user, "id");
    const auto email = Json::requiredString(*user, "email");
    const auto name = Json::requiredString(*user, "name");
    const auto initials = Json::requiredString(*user, "initials");
    if (!userID || !email || !name || !initials)
        co_return QuilloAccountError::invalidResponse;
    if (sessionToken->isEmpty() || !isServerRecordIdentifier(*userID) || !email->contains(u'@'))
        co_return QuilloAccountError::invalidResponse;

    const QString displayName = accountDisplayName(*name, *email);
    const QString serverInitials = Unicode::trimmed(*initials);
    co_return QuilloAccountSession {*sessionToken, *userID, *email, true, displayName,
        serverInitials.isEmpty() ? accountInitials(displayName) : serverInitials};
}

QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
PocketBaseAccountClient::refreshSession(QString sessionToken, std::stop_token token)
{
    auto reply = co_await sendAccountRequest<QuilloAccountError>(baseURL, configuration,
        u"api/collections/users/auth-refresh"_s, nlohmann::ordered_json::object(), sessionToken,
        token);
    if (!reply)
        co_return reply.error();

    const nlohmann::json &object = reply.value().members;
    const auto newToken = Json::requiredString(object, "token");
    const nlohmann::json *record = Json::requiredObject(object, "record");
    if (!newToken || record == nullptr)
        co_return QuilloAccountError::invalidResponse;
    const auto userID = Json::requiredString(*record, "id");
    const auto email = Json::requiredString(*record, "email");
    const auto verified = Json::requiredBool(*record, "verified");
    const auto name = Json::optionalString(*record, "name");
    if (!userID || !email || !verified || name.wrongType)
        co_return QuilloAccountError::invalidResponse;
    // The id later names folders and Keychain accounts, so it must have the same form as the
    // exchange's, not merely be present.
    if (newToken->isEmpty() || !isServerRecordIdentifier(*userID))
        co_return QuilloAccountError::invalidResponse;

    const QString displayName = accountDisplayName(name.value.value_or(QString()), *email);
    co_return QuilloAccountSession {
        *newToken, *userID, *email, *verified, displayName, accountInitials(displayName)};
}

QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
PocketBaseAccountClient::requestDeletionChallenge(
    QString sessionToken, QString languageCode, std::stop_token token)
{
    const auto locale = accountLocale(languageCode);
    if (!locale)
        co_return QuilloAccountDeletionError::invalidResponse;
    const nlohmann::ordered_json body = {{"locale", utf8(*locale)}};
    auto reply = co_await sendAccountRequest<QuilloAccountDeletionError>(baseURL, configuration,
        u"api/quillo/v1/account/deletion-challenges"_s, body, sessionToken, token);
    if (!reply)
        co_return reply.error();

    const nlohmann::json &object = reply.value().members;
    const auto id = Json::requiredString(object, "challenge_id");
    const auto expiresIn = Json::requiredInteger(object, "expires_in");
    const auto retryAfter = Json::requiredInteger(object, "retry_after");
    if (!id || !expiresIn || !retryAfter || !isServerRecordIdentifier(*id)
        || *expiresIn != deletionCodeValiditySeconds || *retryAfter != deletionCodeResendSeconds)
        co_return QuilloAccountDeletionError::invalidResponse;
    co_return AccountDeletionChallengeReply {
        *id, deletionCodeValiditySeconds, deletionCodeResendSeconds};
}

QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>>
PocketBaseAccountClient::deleteAccount(
    QString sessionToken, QString challengeID, QString code, std::stop_token token)
{
    const bool sixDigits = code.size() == 6
        && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!sixDigits || !isServerRecordIdentifier(challengeID))
        co_return QuilloAccountDeletionError::invalidVerification;
    const nlohmann::ordered_json body = {
        {"challenge_id", utf8(challengeID)},
        {"code", utf8(code)},
    };
    auto reply = co_await sendAccountRequest<QuilloAccountDeletionError>(
        baseURL, configuration, u"api/quillo/v1/account/delete"_s, body, sessionToken, token);
    if (!reply)
        co_return reply.error();

    const nlohmann::json &object = reply.value().members;
    const auto deleted = Json::requiredBool(object, "deleted");
    const auto auditReference = Json::requiredString(object, "audit_reference");
    const auto providerAction = Json::optionalString(object, "provider_action_required");
    if (!deleted || !*deleted || !auditReference || !isServerRecordIdentifier(*auditReference)
        || providerAction.wrongType)
        co_return QuilloAccountDeletionError::invalidResponse;
    if (providerAction.isMissing())
        co_return false;
    if (*providerAction.value == u"apple")
        co_return true;
    co_return QuilloAccountDeletionError::invalidResponse;
}

} // namespace Quillo
