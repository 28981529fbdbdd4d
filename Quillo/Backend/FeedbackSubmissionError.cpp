/*
 * Turns a refused feedback reply into an error, and an error into the key of its message. The
 * status decides first; the body is parsed only for 400 and 413, where one status covers several
 * causes.
 */
#include "Backend/FeedbackSubmissionError.h"

#include "Backend/QuilloBackendFeedbackClient.h"
#include "Support/Json.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(FeedbackSubmissionError error)
{
    switch (error) {
    case FeedbackSubmissionError::invalidRequest:
        return u"feedback.error.invalid_request"_s;
    case FeedbackSubmissionError::invalidDescription:
        return u"feedback.error.invalid_description"_s;
    case FeedbackSubmissionError::tooManyAttachments:
        return u"feedback.error.too_many_attachments"_s;
    case FeedbackSubmissionError::attachmentTooLarge:
        return u"feedback.error.attachment_too_large"_s;
    case FeedbackSubmissionError::attachmentsTooLarge:
        return u"feedback.error.attachments_too_large"_s;
    case FeedbackSubmissionError::unsupportedAttachment:
        return u"feedback.error.unsupported_attachment"_s;
    case FeedbackSubmissionError::rateLimited:
        return u"feedback.error.rate_limited"_s;
    case FeedbackSubmissionError::unauthorized:
        return u"feedback.error.session_expired"_s;
    case FeedbackSubmissionError::network:
        return u"feedback.error.network"_s;
    case FeedbackSubmissionError::unavailable:
        return u"feedback.error.unavailable"_s;
    case FeedbackSubmissionError::invalidResponse:
        return u"feedback.error.invalid_response"_s;
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return u"feedback.error.invalid_response"_s;
}

namespace {

// Gives nothing when the body is not a JSON object or holds no error object; callers need no
// separate check, because an empty optional equals no string.
std::optional<QString> errorCode(const QByteArray &body)
{
    const auto object = Json::parseObject(body);
    if (!object)
        return std::nullopt;
    const nlohmann::json *error = QuilloBackendFeedbackClient::errorObject(*object);
    if (!error)
        return std::nullopt;
    return Json::requiredString(*error, "code");
}

} // namespace

FeedbackSubmissionError feedbackSubmissionError(int status, const QByteArray &body)
{
    using E = FeedbackSubmissionError;
    switch (status) {
    case 400: {
        const auto code = errorCode(body);
        if (code == u"invalid_description")
            return E::invalidDescription;
        if (code == u"too_many_attachments")
            return E::tooManyAttachments;
        if (code == u"unsupported_attachment")
            return E::unsupportedAttachment;
        // Also the result for a missing or unknown code, so a 400 with an empty body ends here.
        return E::invalidRequest;
    }
    case 401:
    case 403:
        return E::unauthorized;
    case 413:
        // Only the exact code blames a single file; a 413 with an HTML body, for example, counts
        // as the attachments being too large together.
        return errorCode(body) == u"attachment_too_large" ? E::attachmentTooLarge
                                                          : E::attachmentsTooLarge;
    case 429:
        return E::rateLimited;
    default:
        // So 503 gives unavailable, while 404, or a 302 that was not followed, gives
        // invalidResponse.
        return status >= 500 && status <= 599 ? E::unavailable : E::invalidResponse;
    }
}

} // namespace Quillo
