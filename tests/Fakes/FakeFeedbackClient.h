#pragma once

#include "Backend/FeedbackSubmitting.h"
#include "Fakes/PendingReply.h"

#include <vector>

namespace Quillo {

// A feedback backend whose answer the test gives; each submission waits for it and ends with a
// Cancellation when stopped first.
class FakeFeedbackClient final : public FeedbackSubmitting
{
public:
    using SubmissionResult = Result<FeedbackSubmission, FeedbackSubmissionError>;

    struct Submission
    {
        QString message;
        QList<FeedbackUpload> uploads;
        QString sessionToken;
    };

    QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>> submitFeedback(
        QString message, QList<FeedbackUpload> uploads, QString sessionToken,
        std::stop_token token) override
    {
        submissions.push_back({message, uploads, sessionToken});
        const auto answer = co_await reply.wait(token);
        if (!answer)
            co_return Cancellation {};
        if (!*answer)
            co_return answer->error();
        co_return answer->value();
    }

    PendingReply<SubmissionResult> reply;
    // Secrets in real use, never printed.
    std::vector<Submission> submissions;
};

} // namespace Quillo
