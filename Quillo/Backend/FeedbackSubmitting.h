#pragma once

#include "Backend/FeedbackSubmissionError.h"
#include "Backend/FeedbackUpload.h"
#include "Support/Result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <stop_token>

namespace Quillo {

// Feedback the backend accepted, by the id it stored it under.
struct FeedbackSubmission
{
    QString id;

    bool operator==(const FeedbackSubmission &) const = default;
};

// Sends the feedback form's message and attachments.
class FeedbackSubmitting
{
public:
    virtual ~FeedbackSubmitting() = default;

    // `sessionToken` is a secret and never leaves the request.
    virtual QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>>
    submitFeedback(
        QString message, QList<FeedbackUpload> uploads, QString sessionToken, std::stop_token token)
        = 0;
};

} // namespace Quillo
