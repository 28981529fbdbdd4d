#include "App/AppModel.h"

#include "Backend/AsyncTokenStore.h"
#include "Backend/FeedbackSubmitting.h"

#include <QPointer>

#include <utility>

namespace Quillo {

QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>> AppModel::submitFeedback(
    QString description, QList<FeedbackUpload> attachments)
{
    if (account.status() != QuilloAccountStatus::signedIn || account.email().isEmpty())
        co_return FeedbackSubmissionError::unauthorized;
    const QPointer<AppModel> self(this);
    // Held here, so both outlive the calls even if the model goes.
    const std::shared_ptr<AsyncTokenStore> keychain = services.asyncKeychain;
    const std::shared_ptr<FeedbackSubmitting> client = services.feedbackClient;
    // A read error counts as no token; the stored one stays.
    const auto read = co_await keychain->readAuthToken();
    if (!self || !read || !read.value() || read.value()->isEmpty())
        co_return FeedbackSubmissionError::unauthorized;

    auto submitted = co_await client->submitFeedback(
        std::move(description), std::move(attachments), *read.value(), {});
    if (!submitted && !isCancellation(submitted.error())
        && std::get<FeedbackSubmissionError>(submitted.error())
            == FeedbackSubmissionError::unauthorized
        && self)
        self->account.handleUnauthorized();
    co_return submitted;
}

} // namespace Quillo
