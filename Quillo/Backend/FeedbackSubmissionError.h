#pragma once

#include <QByteArray>
#include <QString>

namespace Quillo {

// Why a feedback submission was not accepted; the feedback form shows its localization key.
enum class FeedbackSubmissionError {
    invalidRequest,
    invalidDescription,
    tooManyAttachments,
    attachmentTooLarge,
    attachmentsTooLarge,
    unsupportedAttachment,
    rateLimited,
    unauthorized,
    network,
    unavailable,
    invalidResponse,
};

QString localizationKey(FeedbackSubmissionError error);

// The error a refused reply stands for, by its status and the code in the body's "error"
// object; a body of any other form only loses the code.
FeedbackSubmissionError feedbackSubmissionError(int status, const QByteArray &body);

} // namespace Quillo
