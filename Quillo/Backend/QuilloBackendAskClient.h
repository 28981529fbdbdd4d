#pragma once

#include "Backend/AskGenerating.h"
#include "Backend/CloudRequest.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <chrono>

namespace Quillo {

// Sends one Ask input to "assistant/ask" with a fresh request id and reads the answer
// strictly. Never retries, keeps nothing between calls, logs nothing.
class QuilloBackendAskClient final : public AskGenerating
{
public:
    static constexpr std::chrono::seconds timeout {60};

    // Compact JSON: "request_id", "instruction", "selected_text", "interface_language", every
    // member always present.
    static QByteArray askBody(const QString &requestID, const AskInput &input);

    QuilloBackendAskClient(QString baseURL, CloudSessionConfiguration configuration);

    QCoro::Task<Result<AskResult, AskGenerationFailure>> askAssistant(
        AskInput input, QString sessionToken, std::stop_token token) override;

    // The answer when the status passes, the body holds the echoed `requestID` (case-sensitive)
    // and, without it, exactly the members the answer's rules ask for.
    static Result<AskResult, AskFailure> readReply(
        const CloudResponse &response, const QString &requestID, bool hasSelection);
    static AskFailure askFailure(QuilloCloudError error);

private:
    const QString baseURL;
    const CloudSessionConfiguration configuration;
};

} // namespace Quillo
