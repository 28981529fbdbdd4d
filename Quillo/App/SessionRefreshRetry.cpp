/*
 * Turns a reported failure into an attemptDue signal, sent by the alarm or by the network's
 * return, whichever comes first. The failure count survives fire(), so the delays keep growing
 * from one failed attempt to the next until stop() clears it.
 */
#include "App/SessionRefreshRetry.h"

#include <array>
#include <utility>

using namespace std::chrono_literals;

namespace Quillo {

SessionRefreshRetry::SessionRefreshRetry(
    Clock &clock, std::shared_ptr<NetworkReachability> reachability, QObject *parent)
    : QObject(parent), clock(clock), reachability(std::move(reachability))
{
    connect(this->reachability.get(), &NetworkReachability::stateChanged, this,
        &SessionRefreshRetry::reachabilityChanged);
}

SessionRefreshRetry::~SessionRefreshRetry() = default;

std::chrono::seconds SessionRefreshRetry::delayAfter(int failures)
{
    constexpr std::array<std::chrono::seconds, 3> first {5s, 15s, 60s};
    // Failures 1, 2 and 3 pick entries 0, 1 and 2; a fourth gives 5 minutes.
    return failures >= 1 && failures <= int(first.size()) ? first[std::size_t(failures - 1)]
                                                          : std::chrono::seconds(5min);
}

void SessionRefreshRetry::attemptFailed()
{
    reachability->startWatching();
    ++failures;
    pending = true;
    // Keeps an outage reported while the attempt was under way, and counts a network that is
    // already offline now, for which no further change to offline may come.
    wentOffline = wentOffline || reachability->state() == NetworkReachability::State::offline;
    alarm = clock.wakeAfter(delayAfter(failures), [this] { fire(); });
}

void SessionRefreshRetry::stop()
{
    alarm.reset();
    failures = 0;
    pending = false;
    wentOffline = false;
}

void SessionRefreshRetry::reachabilityChanged()
{
    switch (reachability->state()) {
    case NetworkReachability::State::offline:
        wentOffline = true;
        return;
    case NetworkReachability::State::online:
        // Being online brings the attempt forward only after an outage; otherwise the alarm
        // decides.
        if (pending && wentOffline)
            fire();
        return;
    case NetworkReachability::State::unknown:
        return;
    }
}

void SessionRefreshRetry::fire()
{
    // Cleared before the signal, so that a slot calling attemptFailed() directly arms a new alarm
    // that nothing here wipes afterwards.
    alarm.reset();
    pending = false;
    wentOffline = false;
    Q_EMIT attemptDue();
}

} // namespace Quillo
