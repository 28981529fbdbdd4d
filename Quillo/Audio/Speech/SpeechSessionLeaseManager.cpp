/*
 * Keeps a speech key fetched ahead of need. A new token or a lease handed out starts a background
 * task, which waits its retry delay, joins or starts the one running request and caches a usable
 * result; a timer then replaces that lease before it gets too old. A dictation takes the cached
 * lease or waits on the same shared request. The manager can be destroyed or change its token
 * during any wait, so code after a co_await tests that it still exists before using it, and a
 * result is cached only in the generation it was requested in.
 */
#include "Audio/Speech/SpeechSessionLeaseManager.h"

#include "Support/Sleep.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <utility>
#include <vector>

namespace Quillo {

using namespace std::chrono_literals;

namespace {

constexpr std::array<std::chrono::seconds, 4> retryDelays {5s, 15s, 30s, 60s};

} // namespace

SpeechSessionLeaseManager::SpeechSessionLeaseManager(
    std::shared_ptr<SpeechSessionAuthorizing> authorizer, Clock &clock,
    std::chrono::milliseconds refreshMargin, QObject *parent)
    : SpeechSessionLeaseManaging(parent)
    , authorizer(std::move(authorizer))
    , clock(clock)
    , refreshMargin(refreshMargin)
{ }

SpeechSessionLeaseManager::~SpeechSessionLeaseManager()
{
    invalidate();
}

// Attempts past the table stay at its last entry: attempt 1 takes index 0 and 5 s, attempt 9 is
// cut from index 8 to 3 and takes 60 s. The early return for 0 also keeps the unsigned subtraction
// from wrapping.
std::chrono::seconds SpeechSessionLeaseManager::retryDelay(int attempt)
{
    if (attempt <= 0)
        return 0s;
    const auto index = std::min<std::size_t>(std::size_t(attempt) - 1, retryDelays.size() - 1);
    return retryDelays[index];
}

bool SpeechSessionLeaseManager::isUsable(const SpeechSessionLease &lease) const
{
    // The time comparison is strict: with a margin of 15 s, a lease with exactly 15 s left is
    // already unusable, which is the moment the expiry timer aims for.
    return !lease.apiKey.isEmpty()
        && lease.maxSessionDurationSeconds == SpeechSessionLease::requiredMaxSessionDurationSeconds
        && lease.expiresAt.isValid()
        && clock.now().msecsTo(lease.expiresAt) > refreshMargin.count();
}

void SpeechSessionLeaseManager::invalidate()
{
    authToken.reset();
    // Raised before the waiters are completed, so one that resumes sees that its result is out of
    // date.
    ++generation;
    cachedLease.reset();
    lastConsumedKey.reset();
    refetchedConsumedKey = false;
    if (inFlight) {
        // Its waiters end now, whenever the cancelled request itself returns.
        inFlight->state->complete(Cancellation {});
        inFlight.reset();
    }
    maintenanceTask = TaskHandle();
    expiryTask = TaskHandle();
}

void SpeechSessionLeaseManager::updateAuthToken(const QString &token)
{
    if (token.isEmpty()) {
        invalidate();
        return;
    }
    if (authToken == token) {
        // The same token again keeps the generation and a request in flight. A lease still usable
        // is kept too; otherwise a fetch without delay replaces a retry still waiting.
        dropUnusableCachedLease();
        if (!cachedLease)
            scheduleFetch(generation, 0);
        return;
    }
    invalidate();
    // Set only now, since invalidate() clears it.
    authToken = token;
    ++generation;
    scheduleFetch(generation, 0);
}

void SpeechSessionLeaseManager::renewAuthToken(const QString &previous, const QString &renewed)
{
    if (renewed.isEmpty() || authToken != previous) {
        invalidate();
        return;
    }
    // The generation stays, so work in progress remains valid; a retry that is still sleeping
    // reads the token after its wait and sends the renewed one.
    authToken = renewed;
}

QCoro::Task<SpeechSessionLeaseManager::LeaseResult> SpeechSessionLeaseManager::consumeLease(
    std::stop_token token)
{
    dropUnusableCachedLease();
    if (cachedLease) {
        // Copied first, because handOut() clears the cached lease.
        const SpeechSessionLease lease = *cachedLease;
        handOut(lease);
        co_return lease;
    }
    if (!authToken)
        co_return QuilloCloudError::unauthorized;

    const QPointer<SpeechSessionLeaseManager> self(this);
    // Taken before the wait: a token change meanwhile raises the generation, and a lease fetched
    // for the old token is refused below.
    const quint64 fetchGeneration = generation;
    LeaseResult fetched = co_await sharedFetch(fetchGeneration, *authToken, token);
    if (!self || token.stop_requested())
        co_return Cancellation {};
    if (!fetched)
        co_return fetched;
    const SpeechSessionLease lease = std::move(fetched).value();
    if (generation != fetchGeneration || !isUsable(lease))
        co_return QuilloCloudError::invalidResponse;
    handOut(lease);
    co_return lease;
}

void SpeechSessionLeaseManager::dropUnusableCachedLease()
{
    if (cachedLease && !isUsable(*cachedLease)) {
        cachedLease.reset();
        expiryTask = TaskHandle();
    }
}

void SpeechSessionLeaseManager::scheduleFetch(quint64 fetchGeneration, int attempt)
{
    // A cached lease makes this a no-op, so a caller that wants a new one must clear it first.
    if (!authToken || cachedLease)
        return;
    maintenanceTask = TaskHandle::start(
        this, [fetchGeneration, attempt](TaskTarget<SpeechSessionLeaseManager> self) {
            return maintain(std::move(self), fetchGeneration, attempt);
        });
}

QCoro::Task<> SpeechSessionLeaseManager::maintain(
    TaskTarget<SpeechSessionLeaseManager> self, quint64 fetchGeneration, int attempt)
{
    if (const auto delay = retryDelay(attempt); delay > 0s)
        co_await sleep(self->clock, delay, self.stopToken());
    if (!self || self->generation != fetchGeneration || !self->authToken)
        co_return;

    const LeaseResult fetched
        = co_await self->sharedFetch(fetchGeneration, *self->authToken, self.stopToken());
    if (!self)
        co_return;
    SpeechSessionLeaseManager &manager = *self;

    if (!fetched) {
        if (isCancellation(fetched.error()) || manager.generation != fetchGeneration)
            co_return;
        const auto error = std::get<QuilloCloudError>(fetched.error());
        if (error == QuilloCloudError::unauthorized) {
            manager.invalidate();
            Q_EMIT manager.unauthorized();
        } else if (error == QuilloCloudError::forbidden) {
            // The next dictation start hands the token over again and meets the refusal itself.
            manager.invalidate();
        } else {
            manager.scheduleFetch(fetchGeneration, attempt + 1);
        }
        co_return;
    }

    if (manager.generation != fetchGeneration)
        co_return;
    const SpeechSessionLease &lease = fetched.value();
    // After a hand-out, attempt 0 may join the dictation's own request and get the same key back:
    // the first time the next attempt is 0 again, with no wait; the second time it is 0 + 1, which
    // waits 5 s.
    if (lease.apiKey == manager.lastConsumedKey) {
        // Usually a dictation's fetch that this task shared: ask again at once, but only once.
        const int next = manager.refetchedConsumedKey ? attempt + 1 : 0;
        manager.refetchedConsumedKey = true;
        manager.scheduleFetch(fetchGeneration, next);
        co_return;
    }
    if (manager.isUsable(lease)) {
        manager.cachedLease = lease;
        manager.scheduleExpiryRefresh(fetchGeneration, lease);
    } else {
        // An unusable lease counts as a failed attempt and waits the next retry delay, or a bad
        // reply would be requested again without pause.
        manager.scheduleFetch(fetchGeneration, attempt + 1);
    }
}

void SpeechSessionLeaseManager::scheduleExpiryRefresh(
    quint64 fetchGeneration, const SpeechSessionLease &lease)
{
    expiryTask = TaskHandle();
    // Fires when the lease stops counting as usable.
    const qint64 remaining = clock.now().msecsTo(lease.expiresAt) - refreshMargin.count();
    // A lease with 600 s left and a margin of 15 s gives 585 s; one already inside the margin
    // gives 0 rather than a negative wait.
    const std::chrono::milliseconds delay(std::max<qint64>(remaining, 0));
    expiryTask = TaskHandle::start(this,
        [fetchGeneration, key = lease.apiKey, delay](
            TaskTarget<SpeechSessionLeaseManager> self) -> QCoro::Task<> {
            co_await sleep(self->clock, delay, self.stopToken());
            if (!self || self->generation != fetchGeneration)
                co_return;
            // The key is compared so that this timer drops only the lease it was started for.
            if (self->cachedLease && self->cachedLease->apiKey == key)
                self->cachedLease.reset();
            self->scheduleFetch(fetchGeneration, 0);
        });
}

// The key is recorded before the next fetch starts, so that maintain() can recognise it if a reply
// brings it again. The cached lease has to go first too, since scheduleFetch() does nothing while
// there is one.
void SpeechSessionLeaseManager::handOut(const SpeechSessionLease &lease)
{
    lastConsumedKey = lease.apiKey;
    refetchedConsumedKey = false;
    if (cachedLease && cachedLease->apiKey == lease.apiKey)
        cachedLease.reset();
    expiryTask = TaskHandle();
    scheduleFetch(generation, 0);
}

// Lets callers wait on one request: the first starts it and later ones join it, whatever token
// they pass. Only the starter's result is checked against the generation here; consumeLease() and
// maintain() compare it themselves for a result they joined.
QCoro::Task<SpeechSessionLeaseManager::LeaseResult> SpeechSessionLeaseManager::sharedFetch(
    quint64 fetchGeneration, QString sessionToken, std::stop_token token)
{
    if (token.stop_requested())
        co_return Cancellation {};
    const QPointer<SpeechSessionLeaseManager> self(this);
    bool startedHere = false;
    if (!inFlight) {
        startedHere = true;
        const QUuid id = QUuid::createUuid();
        auto state = std::make_shared<FetchCompletion>();
        // Holds the authorizer and the token, and the manager only weakly to forget itself.
        TaskHandle task = TaskHandle::start(
            [authorizer = authorizer, sessionToken, state, self, id](
                std::stop_token stop) -> QCoro::Task<> {
                if (stop.stop_requested()) {
                    state->complete(Cancellation {});
                } else {
                    state->complete(co_await authorizer->authorizeSession(
                        sessionToken, QUuid::createUuid(), stop));
                }
                // After an invalidation `inFlight` may already hold a newer fetch, which a late
                // reply must not clear, so the id has to match.
                if (self && self->inFlight && self->inFlight->id == id)
                    self->inFlight.reset();
            },
            id);
        inFlight = InFlightFetch {id, std::move(state), std::move(task)};
    }

    // A waiter that stops leaves the fetch running for the others.
    const std::optional<LeaseResult> outcome = co_await inFlight->state->wait(token);
    if (!outcome || !self || token.stop_requested())
        co_return Cancellation {};
    LeaseResult result = *outcome;
    // Overtaken by an invalidation or a new token while its request was answered.
    if (startedHere && result && generation != fetchGeneration)
        co_return Cancellation {};
    co_return result;
}

} // namespace Quillo
