#pragma once

#include "Audio/Speech/SpeechSessionLease.h"
#include "Backend/QuilloCloudError.h"
#include "Support/Result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <stop_token>

namespace Quillo {

// Keeps the signed-in user's temporary speech-service key ready for the next dictation. Used on
// the main thread only, where it also signals.
class SpeechSessionLeaseManaging : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Forgets the token, the cached lease and the last key, and cancels all work in flight.
    // Never fails.
    virtual void invalidate() = 0;
    // Holds the account token and fetches a lease ahead of the next dictation; an empty token
    // acts like invalidate(). Never fails.
    virtual void updateAuthToken(const QString &token) = 0;
    // The same account's token `previous` was exchanged for `renewed`: when `previous` is the
    // token held, a lease kept and a fetch a dictation waits for stay good, and later fetches use
    // the new token. Otherwise it holds no token afterwards, as after invalidate(): the next
    // dictation hands the renewed one over.
    virtual void renewAuthToken(const QString &previous, const QString &renewed) = 0;
    // A usable lease for the dictation that is starting, handed out once and removed from the
    // manager. Fails with `unauthorized` when no token is held, the backend's error of the fetch,
    // `invalidResponse` for a lease that is unusable or belongs to a replaced token, or a
    // Cancellation when `token` is stopped or the fetch was cancelled by an invalidation.
    virtual QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>> consumeLease(
        std::stop_token token)
        = 0;

Q_SIGNALS:
    // The backend answered 401 to a lease request; the token is already forgotten.
    void unauthorized();
};

} // namespace Quillo
