/*
 * Sends a feedback message with its attachments and reads back the id of the stored record.
 * submitFeedback trims the message, runs checkSubmission, and only then builds the multipart
 * request and awaits the transport; readReply judges what comes back. A submission that breaks a
 * local rule therefore ends before a boundary is made or anything is sent.
 */
#include "Backend/QuilloBackendFeedbackClient.h"

#include "Backend/ServerRecordIdentifier.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <utility>

namespace Quillo {

QuilloBackendFeedbackClient::QuilloBackendFeedbackClient(QString baseURL,
    CloudSessionConfiguration configuration, std::function<QUuid()> makeBoundaryUUID)
    : baseURL(std::move(baseURL))
    , configuration(std::move(configuration))
    , makeBoundaryUUID(std::move(makeBoundaryUUID))
{ }

std::optional<FeedbackSubmissionError> QuilloBackendFeedbackClient::checkSubmission(
    const QString &trimmedMessage, const QList<FeedbackUpload> &uploads,
    const QString &sessionToken)
{
    // Counts Unicode scalars, not UTF-16 units: an emoji outside the basic plane counts 1 here but
    // 2 in QString::size().
    const int length = Unicode::scalarCount(trimmedMessage);
    if (length < 1 || length > maximumFeedbackDescriptionLength)
        return FeedbackSubmissionError::invalidDescription;
    if (sessionToken.isEmpty())
        return FeedbackSubmissionError::unauthorized;
    if (uploads.size() > maximumFeedbackUploadCount)
        return FeedbackSubmissionError::tooManyAttachments;
    qsizetype total = 0;
    for (const FeedbackUpload &upload : uploads) {
        if (upload.data.size() > maximumFeedbackUploadSize)
            return FeedbackSubmissionError::attachmentTooLarge;
        // The sum is tested after each addition, so the first upload that crosses the limit ends
        // the check before its content is examined. Reaching the limit exactly is allowed.
        total += upload.data.size();
        if (total > maximumFeedbackUploadsTotalSize)
            return FeedbackSubmissionError::attachmentsTooLarge;
        if (!isValidFeedbackUpload(upload.filename, upload.mimeType, upload.data))
            return FeedbackSubmissionError::unsupportedAttachment;
    }
    return std::nullopt;
}

QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>>
QuilloBackendFeedbackClient::submitFeedback(
    QString message, QList<FeedbackUpload> uploads, QString sessionToken, std::stop_token token)
{
    const QString trimmedMessage = Unicode::trimmed(message);
    if (const auto refused = checkSubmission(trimmedMessage, uploads, sessionToken))
        co_return *refused;

    // The same boundary text must go into the header and the body, or the server cannot split the
    // parts.
    const QString boundary = feedbackBoundary(makeBoundaryUUID());
    CloudRequest request {
        .url = cloudURL(baseURL, u"api/quillo/v1/feedback"),
        .method = "POST",
        .headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8()},
            {"Authorization", sessionToken.toUtf8()}},
        .body = makeFeedbackMultipartBody(boundary, trimmedMessage, uploads),
        .timeout = timeout,
    };
    const auto sent = co_await performCloudRequest(std::move(request), configuration, token);
    if (!sent) {
        if (isCancellation(sent.error()))
            co_return Cancellation {};
        // Whatever else stopped the transport, a timeout included, is reported as a network
        // failure.
        co_return FeedbackSubmissionError::network;
    }
    auto reply = readReply(sent.value());
    if (!reply)
        co_return reply.error();
    co_return std::move(reply).value();
}

Result<FeedbackSubmission, FeedbackSubmissionError> QuilloBackendFeedbackClient::readReply(
    const CloudResponse &response)
{
    // The size limit covers error replies as well, so it comes before the status is judged; a body
    // of exactly 65536 bytes still passes.
    if (!response.statusCode || response.body.size() > maximumReplySize)
        return FeedbackSubmissionError::invalidResponse;
    // Other success statuses, such as 200, also go to the error mapping.
    if (*response.statusCode != 201)
        return feedbackSubmissionError(*response.statusCode, response.body);

    const auto reply = Json::parseObject(response.body);
    // Exactly two members are allowed, so once both expected ones are found there is no room for
    // an unknown one.
    if (!reply || reply->size() != 2)
        return FeedbackSubmissionError::invalidResponse;
    const auto submitted = Json::requiredBool(*reply, "submitted");
    const auto id = Json::requiredString(*reply, "id");
    if (submitted != true || !id || !isServerRecordIdentifier(*id))
        return FeedbackSubmissionError::invalidResponse;
    return FeedbackSubmission {*id};
}

const nlohmann::json *QuilloBackendFeedbackClient::errorObject(const nlohmann::json &object)
{
    return Json::requiredObject(object, "error");
}

} // namespace Quillo
