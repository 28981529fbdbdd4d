/*
 * Makes coroutines wait on a count of turns under way. A Turn raises the count when made and
 * lowers it when released, and the released() signal then wakes the waiters in take().
 */
#include "Backend/ConnectionTurns.h"

#include "Support/SignalWait.h"

#include <utility>

namespace Quillo {

ConnectionTurns::Turn::Turn(ConnectionTurns &turns) : turns(&turns)
{
    ++turns.underWay;
}

ConnectionTurns::Turn::Turn(Turn &&other) noexcept : turns(std::exchange(other.turns, nullptr)) { }

ConnectionTurns::Turn &ConnectionTurns::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        turns = std::exchange(other.turns, nullptr);
    }
    return *this;
}

ConnectionTurns::Turn::~Turn()
{
    release();
}

void ConnectionTurns::Turn::release()
{
    // Emptied before the signal goes out, so releasing twice or destroying a moved-from turn
    // counts nothing down.
    ConnectionTurns *ended = std::exchange(turns, nullptr);
    if (!ended)
        return;
    --ended->underWay;
    Q_EMIT ended->released();
}

QCoro::Task<std::optional<ConnectionTurns::Turn>> ConnectionTurns::take(
    std::chrono::milliseconds patience, Clock &clock, std::stop_token token)
{
    // Fixed once, so repeated wakes do not extend the patience.
    const auto giveUpAt = clock.continuousTime() + patience;
    // Checked again after a wake, since another waiter may have taken the turn first.
    while (underWay > 0) {
        const auto left = giveUpAt - clock.continuousTime();
        if (left <= decltype(left)::zero())
            break;
        const auto wait
            = co_await waitForSignal(this, &ConnectionTurns::released, left, clock, token);
        if (wait.outcome == WaitOutcome::cancelled || token.stop_requested())
            co_return std::nullopt;
        if (wait.outcome == WaitOutcome::timedOut)
            break;
    }
    if (token.stop_requested())
        co_return std::nullopt;
    co_return Turn(*this);
}

} // namespace Quillo
