#pragma once

#include "Audio/Speech/SpeechSessionAuthorizing.h"
#include "Backend/CloudRequest.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace Quillo {

// Leases one temporary speech-service key from "speech/sessions" and checks the reply strictly.
// Never retries, keeps nothing between calls, logs nothing.
class QuilloBackendSpeechAuthorizer final : public SpeechSessionAuthorizing
{
public:
    static constexpr std::chrono::seconds timeout {20};

    struct RequestBody
    {
        QString requestID;

        // Compact JSON: {"request_id": ...}.
        QByteArray encoded() const;
    };

    // The reply as sent, before its checks; every member is required.
    struct Envelope
    {
        QString requestID;
        QString temporaryAPIKey;
        QString expiresAt;
        qint64 maxSessionDurationSeconds = 0;

        // Nothing when the body is not an object with these members of these JSON types.
        static std::optional<Envelope> decode(const QByteArray &body);
    };

    QuilloBackendSpeechAuthorizer(QString baseURL, CloudSessionConfiguration configuration);

    QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>> authorizeSession(
        QString sessionToken, QUuid requestID, std::stop_token token) override;

    // The lease when the status passes and the envelope echoes `requestID` exactly, carries a
    // non-empty key, an expiry in whole seconds and a maximum duration of exactly 1800 s.
    static Result<SpeechSessionLease, QuilloCloudError> readReply(
        const CloudResponse &response, const QString &requestID);

private:
    const QString baseURL;
    const CloudSessionConfiguration configuration;
};

} // namespace Quillo
