#pragma once

#include "Backend/CloudRequest.h"
#include "Backend/CloudTextProcessing.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <chrono>

namespace Quillo {

// Sends one transcript to "text/process" and checks the reply strictly. Never retries, keeps
// nothing between calls, logs nothing.
class QuilloBackendTextProcessingClient final : public CloudTextProcessing
{
public:
    static constexpr std::chrono::seconds timeout {30};

    // The six members of the request, each always sent (empty where it does not apply).
    struct ProcessBody
    {
        QString requestID;
        QString text;
        QString operation;
        QString style;
        QString customInstruction;
        QString targetLanguage;

        // The text goes unchanged: trimming is the pipeline's.
        static ProcessBody make(
            const QString &text, const TextProcessingConfiguration &configuration, QUuid requestID);
        // Compact JSON with the members in declaration order.
        QByteArray encoded() const;

        bool operator==(const ProcessBody &) const = default;
    };

    QuilloBackendTextProcessingClient(QString baseURL, CloudSessionConfiguration configuration);

    QCoro::Task<Result<QString, CloudTextProcessingFailure>> processText(QString text,
        TextProcessingConfiguration configuration, QString sessionToken, QUuid requestID,
        std::stop_token token) override;

    // The reply's text, untrimmed, when the status passes, the body is an object with string
    // members "request_id" (equal to `requestID`, case-sensitive) and "text" (not blank).
    static Result<QString, CloudTextProcessingError> readReply(
        const CloudResponse &response, const QString &requestID);
    static CloudTextProcessingError textProcessingError(QuilloCloudError error);

private:
    const QString baseURL;
    const CloudSessionConfiguration configuration;
};

} // namespace Quillo
