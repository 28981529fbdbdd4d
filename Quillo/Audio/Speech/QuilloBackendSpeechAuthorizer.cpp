/*
 * Trades a session token for a temporary speech key with a single POST and turns the answer into a
 * lease. authorizeSession builds the body, awaits performCloudRequest and hands the response to
 * readReply, which checks status, envelope and expiry in that order. Failures travel as return
 * values, and the first one ends the call.
 */
#include "Audio/Speech/QuilloBackendSpeechAuthorizer.h"

#include "Backend/CloudRequestID.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Quillo {

QByteArray QuilloBackendSpeechAuthorizer::RequestBody::encoded() const
{
    nlohmann::ordered_json body;
    body["request_id"] = requestID.toStdString();
    return Json::serialize(body);
}

std::optional<QuilloBackendSpeechAuthorizer::Envelope>
QuilloBackendSpeechAuthorizer::Envelope::decode(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto requestID = Json::requiredString(*object, "request_id");
    const auto key = Json::requiredString(*object, "temporary_api_key");
    const auto expiresAt = Json::requiredString(*object, "expires_at");
    const auto duration = Json::requiredInteger(*object, "max_session_duration_seconds");
    // Tests that the four values are there, not what they hold: a duration of 0 passes here and is
    // turned down by readReply.
    if (!requestID || !key || !expiresAt || !duration)
        return std::nullopt;
    return Envelope {*requestID, *key, *expiresAt, *duration};
}

QuilloBackendSpeechAuthorizer::QuilloBackendSpeechAuthorizer(
    QString baseURL, CloudSessionConfiguration configuration)
    : baseURL(std::move(baseURL)), configuration(std::move(configuration))
{ }

QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>>
QuilloBackendSpeechAuthorizer::authorizeSession(
    QString sessionToken, QUuid requestID, std::stop_token token)
{
    // The id becomes text once, so the string sent is the same one readReply compares with the
    // echo.
    const RequestBody body {cloudRequestID(requestID)};
    CloudRequest request = jsonPostRequest(
        baseURL, u"api/quillo/v1/speech/sessions", body.encoded(), timeout, sessionToken);
    const auto sent = co_await performCloudRequest(std::move(request), configuration, token);
    if (!sent)
        co_return sent.error();
    auto lease = readReply(sent.value(), body.requestID);
    if (!lease)
        co_return lease.error();
    co_return std::move(lease).value();
}

Result<SpeechSessionLease, QuilloCloudError> QuilloBackendSpeechAuthorizer::readReply(
    const CloudResponse &response, const QString &requestID)
{
    // The status comes first, so a refused request returns its own error rather than
    // invalidResponse for a body that is no envelope.
    if (const auto refused = validateCloudResponse(response))
        return *refused;
    const auto envelope = Envelope::decode(response.body);
    // The envelope test must stay first, since the others dereference it. A duration of 1799 or
    // 3600 fails just as a foreign id does.
    if (!envelope || envelope->requestID != requestID || envelope->temporaryAPIKey.isEmpty()
        || envelope->maxSessionDurationSeconds
            != SpeechSessionLease::requiredMaxSessionDurationSeconds)
        return QuilloCloudError::invalidResponse;
    const auto expiresAt
        = Iso8601::parse(envelope->expiresAt, Iso8601::FractionalSeconds::excluded);
    if (!expiresAt)
        return QuilloCloudError::invalidResponse;
    return SpeechSessionLease {envelope->temporaryAPIKey, *expiresAt,
        SpeechSessionLease::requiredMaxSessionDurationSeconds};
}

} // namespace Quillo
