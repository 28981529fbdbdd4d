/*
 * Posts one question as JSON and turns the reply into an answer or a failure. askAssistant makes
 * the request id, builds the body with askBody, awaits the transport and hands the response to
 * readReply, which lets askFailure translate a refused response. The id is kept from the request
 * until the reply is checked, so an answer to another request is not accepted.
 */
#include "Backend/QuilloBackendAskClient.h"

#include "Backend/CloudRequestID.h"
#include "Support/Json.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Quillo {

QByteArray QuilloBackendAskClient::askBody(const QString &requestID, const AskInput &input)
{
    // ordered_json keeps members in the order of insertion; nlohmann's plain json would sort them
    // by name.
    nlohmann::ordered_json body;
    body["request_id"] = requestID.toStdString();
    body["instruction"] = input.instruction.toStdString();
    body["selected_text"] = input.selection.toStdString();
    body["interface_language"] = input.interfaceLanguage.toStdString();
    return Json::serialize(body);
}

QuilloBackendAskClient::QuilloBackendAskClient(
    QString baseURL, CloudSessionConfiguration configuration)
    : baseURL(std::move(baseURL)), configuration(std::move(configuration))
{ }

QCoro::Task<Result<AskResult, AskGenerationFailure>> QuilloBackendAskClient::askAssistant(
    AskInput input, QString sessionToken, std::stop_token token)
{
    const QString requestID = cloudRequestID(QUuid::createUuid());
    CloudRequest request = jsonPostRequest(
        baseURL, u"api/quillo/v1/assistant/ask", askBody(requestID, input), timeout, sessionToken);
    const auto sent = co_await performCloudRequest(std::move(request), configuration, token);
    if (!sent) {
        // The error holds a cancellation or a cloud error, and std::get throws on the wrong
        // alternative, so the cancellation has to be handled first.
        if (isCancellation(sent.error()))
            co_return Cancellation {};
        co_return std::get<QuilloCloudError>(sent.error());
    }
    // The input was taken by value and lives in the coroutine frame, so its selection can still be
    // read after the suspension.
    auto result = readReply(sent.value(), requestID, !input.selection.isEmpty());
    if (!result)
        co_return result.error();
    co_return std::move(result).value();
}

Result<AskResult, AskFailure> QuilloBackendAskClient::readReply(
    const CloudResponse &response, const QString &requestID, bool hasSelection)
{
    if (const auto refused = validateCloudResponse(response))
        return askFailure(*refused);
    auto reply = Json::parseObject(response.body);
    if (!reply || reply->empty())
        return AskFailure::invalidResponse;
    const auto echoedID = Json::requiredString(*reply, "request_id");
    if (!echoedID || *echoedID != requestID)
        return AskFailure::invalidResponse;
    // The id is no part of the answer; left in, it would count as an extra member when the rest is
    // read strictly.
    reply->erase("request_id");
    return AskResult::fromObject(*reply, hasSelection);
}

AskFailure QuilloBackendAskClient::askFailure(QuilloCloudError error)
{
    switch (error) {
    case QuilloCloudError::unauthorized:
        return AskFailure::unauthorized;
    case QuilloCloudError::forbidden:
        return AskFailure::forbidden;
    case QuilloCloudError::rateLimited:
        return AskFailure::rateLimited;
    case QuilloCloudError::unavailable:
        return AskFailure::server;
    case QuilloCloudError::timedOut:
        return AskFailure::timedOut;
    // A duplicate is reported like a reply that cannot be read.
    case QuilloCloudError::duplicate:
    case QuilloCloudError::invalidResponse:
        return AskFailure::invalidResponse;
    }
    return AskFailure::invalidResponse;
}

} // namespace Quillo
