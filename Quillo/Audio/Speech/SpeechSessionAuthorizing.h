#pragma once

#include "Audio/Speech/SpeechSessionLease.h"
#include "Backend/QuilloCloudError.h"
#include "Support/Result.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <stop_token>

namespace Quillo {

// Leases a temporary speech-service key from the backend for the signed-in user.
class SpeechSessionAuthorizing
{
public:
    virtual ~SpeechSessionAuthorizing() = default;

    // `sessionToken` is a secret and never leaves the request; the reply must echo `requestID`.
    // Fails with the backend's error (among them `unauthorized` for a 401 and `forbidden` for a
    // 403) or `invalidResponse` for a reply that is not a valid lease.
    virtual QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>> authorizeSession(
        QString sessionToken, QUuid requestID, std::stop_token token)
        = 0;
};

} // namespace Quillo
