#pragma once

#include "Audio/Speech/SpeechSessionAuthorizing.h"
#include "Audio/Speech/SpeechSessionLeaseManaging.h"
#include "Support/Clock.h"
#include "Support/SharedCompletion.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// Keeps one usable speech lease ready so that a dictation does not wait for the backend: fetches
// as soon as it holds a token, refreshes the lease shortly before it stops being usable, fetches
// the next one right after a lease is handed out, retries failed background fetches with growing
// delays, and hands every key out at most once. Lives on the main thread; no locks: every task
// and every awaited result belongs to the generation (account and invalidation) in force when it
// began, and results of an older generation are dropped. A renewed token of the same account
// keeps the generation.
class SpeechSessionLeaseManager final : public SpeechSessionLeaseManaging
{
    Q_OBJECT

public:
    using LeaseResult = Result<SpeechSessionLease, Failure<QuilloCloudError>>;

    static constexpr std::chrono::milliseconds defaultRefreshMargin {std::chrono::seconds(15)};

    // `clock` gives the current date for usability and the monotonic time for every wait; the
    // application passes the system clock and the default margin.
    SpeechSessionLeaseManager(std::shared_ptr<SpeechSessionAuthorizing> authorizer,
        Clock &clock = SystemClock::shared(),
        std::chrono::milliseconds refreshMargin = defaultRefreshMargin, QObject *parent = nullptr);
    ~SpeechSessionLeaseManager() override;

    void invalidate() override;
    void updateAuthToken(const QString &token) override;
    void renewAuthToken(const QString &previous, const QString &renewed) override;
    QCoro::Task<LeaseResult> consumeLease(std::stop_token token) override;

    // The wait before background attempt `attempt`: none for the first, then 5, 15, 30 and from
    // the fourth retry on 60 s.
    static std::chrono::seconds retryDelay(int attempt);
    // A non-empty key, the full session duration and more than the refresh margin left.
    bool isUsable(const SpeechSessionLease &lease) const;

private:
    // The outcome of the request running, for every waiter: the fetch task gives it once, and
    // so does an invalidation, with a cancellation, when it forgets the fetch.
    using FetchCompletion = SharedCompletion<LeaseResult>;

    // The one request running; every waiter shares its result.
    struct InFlightFetch
    {
        QUuid id;
        std::shared_ptr<FetchCompletion> state;
        TaskHandle task;
    };

    void dropUnusableCachedLease();
    void scheduleFetch(quint64 fetchGeneration, int attempt);
    void scheduleExpiryRefresh(quint64 fetchGeneration, const SpeechSessionLease &lease);
    void handOut(const SpeechSessionLease &lease);
    QCoro::Task<LeaseResult> sharedFetch(
        quint64 fetchGeneration, QString sessionToken, std::stop_token token);
    static QCoro::Task<> maintain(
        TaskTarget<SpeechSessionLeaseManager> self, quint64 fetchGeneration, int attempt);

    const std::shared_ptr<SpeechSessionAuthorizing> authorizer;
    Clock &clock;
    const std::chrono::milliseconds refreshMargin;
    std::optional<QString> authToken;
    quint64 generation = 0;
    std::optional<SpeechSessionLease> cachedLease;
    std::optional<QString> lastConsumedKey;
    // Set once a background fetch brought back the key handed out last and was repeated at once;
    // a further repeat waits the retry delays, so a backend that keeps returning that key is not
    // asked in a tight loop.
    bool refetchedConsumedKey = false;
    std::optional<InFlightFetch> inFlight;
    TaskHandle maintenanceTask;
    TaskHandle expiryTask;
};

} // namespace Quillo
