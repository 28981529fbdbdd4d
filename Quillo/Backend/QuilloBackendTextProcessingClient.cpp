/*
 * Has the backend rework a text in a writing style or translate it, and returns the resulting
 * text. ProcessBody::make turns the text and its configuration into wire values, encoded()
 * serializes them, and processText sends the result and passes the response to readReply. The
 * request id comes from the caller and must return in the reply. A cancellation is kept apart from
 * the failures.
 */
#include "Backend/QuilloBackendTextProcessingClient.h"

#include "Backend/CloudRequestID.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <nlohmann/json.hpp>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString styleName(const WritingStyle &style)
{
    switch (style.kind()) {
    case WritingStyle::Kind::direct:
        return u"direct"_s;
    case WritingStyle::Kind::correction:
        return u"correction"_s;
    case WritingStyle::Kind::light:
        return u"light"_s;
    case WritingStyle::Kind::deep:
        return u"deep"_s;
    case WritingStyle::Kind::custom:
        return u"custom"_s;
    }
    return u"correction"_s;
}

// Several styles share one operation: light, deep and custom all ask for cleanup, and the separate
// style member tells the backend which is meant.
QString styleOperation(const WritingStyle &style)
{
    switch (style.kind()) {
    case WritingStyle::Kind::direct:
        return u"original"_s;
    case WritingStyle::Kind::correction:
        return u"correction"_s;
    case WritingStyle::Kind::light:
    case WritingStyle::Kind::deep:
    case WritingStyle::Kind::custom:
        return u"cleanup"_s;
    }
    return u"cleanup"_s;
}

} // namespace

QuilloBackendTextProcessingClient::ProcessBody QuilloBackendTextProcessingClient::ProcessBody::make(
    const QString &text, const TextProcessingConfiguration &configuration, QUuid requestID)
{
    const WritingStyle &style = configuration.style;
    const auto &custom = style.customStyle();
    // Translation replaces the operation and leaves the style in place. A light style gives
    // cleanup, light and an empty target; with translation on it gives translation, light and the
    // language's raw value.
    const bool translating = configuration.translationEnabled;
    return ProcessBody {
        .requestID = cloudRequestID(requestID),
        .text = text,
        .operation = translating ? u"translation"_s : styleOperation(style),
        .style = styleName(style),
        .customInstruction = custom ? custom->instructions : QString(),
        .targetLanguage = translating ? rawValue(configuration.targetLanguage) : QString(),
    };
}

QByteArray QuilloBackendTextProcessingClient::ProcessBody::encoded() const
{
    // Insertion order is kept, and values that do not apply go out as empty strings, so all six
    // members are present in every request.
    nlohmann::ordered_json body;
    body["request_id"] = requestID.toStdString();
    body["text"] = text.toStdString();
    body["operation"] = operation.toStdString();
    body["style"] = style.toStdString();
    body["custom_instruction"] = customInstruction.toStdString();
    body["target_language"] = targetLanguage.toStdString();
    return Json::serialize(body);
}

QuilloBackendTextProcessingClient::QuilloBackendTextProcessingClient(
    QString baseURL, CloudSessionConfiguration configuration)
    : baseURL(std::move(baseURL)), configuration(std::move(configuration))
{ }

QCoro::Task<Result<QString, CloudTextProcessingFailure>>
QuilloBackendTextProcessingClient::processText(QString text,
    TextProcessingConfiguration textConfiguration, QString sessionToken, QUuid requestID,
    std::stop_token token)
{
    const ProcessBody body = ProcessBody::make(text, textConfiguration, requestID);
    CloudRequest request = jsonPostRequest(
        baseURL, u"api/quillo/v1/text/process", body.encoded(), timeout, sessionToken);
    // configuration is the client's own session setup; the settings for the text are in
    // textConfiguration.
    const auto sent = co_await performCloudRequest(std::move(request), configuration, token);
    if (!sent) {
        if (isCancellation(sent.error()))
            co_return Cancellation {};
        // A transport failure is passed on as the cloud error itself, whereas a refused response
        // goes through textProcessingError in readReply.
        co_return std::get<QuilloCloudError>(sent.error());
    }
    // The reply is compared with the id text from the body, the exact form that was sent, not with
    // the QUuid.
    auto reply = readReply(sent.value(), body.requestID);
    if (!reply)
        co_return reply.error();
    co_return std::move(reply).value();
}

Result<QString, CloudTextProcessingError> QuilloBackendTextProcessingClient::readReply(
    const CloudResponse &response, const QString &requestID)
{
    if (const auto refused = validateCloudResponse(response))
        return textProcessingError(*refused);
    const auto envelope = Json::parseObject(response.body);
    if (!envelope)
        return CloudTextProcessingError::invalidResponse;
    const auto echoedID = Json::requiredString(*envelope, "request_id");
    const auto text = Json::requiredString(*envelope, "text");
    // A reply carrying another id is refused even when its text is usable. Members besides these
    // two are ignored.
    if (!echoedID || !text || *echoedID != requestID)
        return CloudTextProcessingError::invalidResponse;
    // Trimming serves the test for blank text alone; the text returned keeps its outer spaces and
    // line breaks.
    if (Unicode::trimmed(*text).isEmpty())
        return CloudTextProcessingError::invalidResponse;
    return *text;
}

CloudTextProcessingError QuilloBackendTextProcessingClient::textProcessingError(
    QuilloCloudError error)
{
    switch (error) {
    case QuilloCloudError::unauthorized:
        return CloudTextProcessingError::unauthorized;
    case QuilloCloudError::forbidden:
        return CloudTextProcessingError::forbidden;
    case QuilloCloudError::rateLimited:
        return CloudTextProcessingError::rateLimited;
    case QuilloCloudError::unavailable:
        return CloudTextProcessingError::serviceUnavailable;
    case QuilloCloudError::timedOut:
        return CloudTextProcessingError::timedOut;
    // Both become invalidResponse, so the caller cannot tell a duplicate from an unreadable reply.
    case QuilloCloudError::duplicate:
    case QuilloCloudError::invalidResponse:
        return CloudTextProcessingError::invalidResponse;
    }
    return CloudTextProcessingError::invalidResponse;
}

} // namespace Quillo
