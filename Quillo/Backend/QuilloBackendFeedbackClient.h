#pragma once

#include "Backend/CloudRequest.h"
#include "Backend/FeedbackSubmitting.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace Quillo {

// Checks a submission against the form's limits, sends it as one multipart/form-data request
// to "feedback" and accepts only a 201 naming the stored record. Maps transport failures
// itself; never retries.
class QuilloBackendFeedbackClient final : public FeedbackSubmitting
{
public:
    static constexpr std::chrono::seconds timeout {60};
    static constexpr qsizetype maximumReplySize = 65536;

    // `makeBoundaryUUID` gives the UUID of each call's boundary.
    QuilloBackendFeedbackClient(QString baseURL, CloudSessionConfiguration configuration,
        std::function<QUuid()> makeBoundaryUUID = &QUuid::createUuid);

    QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>> submitFeedback(
        QString message, QList<FeedbackUpload> uploads, QString sessionToken,
        std::stop_token token) override;

    // The first local rule the submission breaks, in this order: the trimmed message has 1 to
    // 4000 Unicode scalars, the token is not empty, at most 5 uploads, then per upload its
    // size, the running total and the content check.
    static std::optional<FeedbackSubmissionError> checkSubmission(const QString &trimmedMessage,
        const QList<FeedbackUpload> &uploads, const QString &sessionToken);
    static Result<FeedbackSubmission, FeedbackSubmissionError> readReply(
        const CloudResponse &response);
    // The "error" member of a decoded reply when it is an object.
    static const nlohmann::json *errorObject(const nlohmann::json &object);

private:
    const QString baseURL;
    const CloudSessionConfiguration configuration;
    const std::function<QUuid()> makeBoundaryUUID;
};

} // namespace Quillo
