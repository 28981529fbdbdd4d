/*
 * Suspends a coroutine until the clock's alarm or a stop request ends the wait. await_ready()
 * answers the waits that need no suspension, await_suspend() arms both sources, and each of them
 * resumes the coroutine only when its own settle() succeeds, so it is resumed once.
 */
#include "Support/Sleep.h"

#include <QtGlobal>

#include <utility>

namespace Quillo {

SleepAwaiter::SleepAwaiter(Clock &clock, std::chrono::nanoseconds duration, std::stop_token token)
    : clock(clock), duration(duration), token(std::move(token))
{ }

SleepAwaiter::SleepAwaiter(SleepAwaiter &&other) noexcept
    : clock(other.clock)
    , duration(other.duration)
    , token(std::move(other.token))
    , wakeup(std::move(other.wakeup))
{
    Q_ASSERT(!other.alarm && !other.onStop);
}

// The stop callback goes first: its destructor waits for a callback running on another thread.
SleepAwaiter::~SleepAwaiter()
{
    onStop.reset();
    alarm.reset();
}

bool SleepAwaiter::await_ready()
{
    // Tested before the duration: a zero sleep on a stopped token reports `cancelled`, not
    // `elapsed`.
    if (token.stop_requested())
        return wakeup.settle(SleepOutcome::cancelled);
    if (duration <= std::chrono::nanoseconds::zero())
        return wakeup.settle(SleepOutcome::elapsed);
    return false;
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> coroutine)
{
    wakeup.suspend(coroutine);
    alarm = clock.wakeAfter(duration, [this] {
        if (wakeup.settle(SleepOutcome::elapsed))
            wakeup.resumeNow();
    });
    // Comes after wakeup.suspend() because std::stop_callback runs inside emplace() when the stop
    // was already requested.
    onStop.emplace(token, OnStop {this});
}

void SleepAwaiter::OnStop::operator()() const
{
    if (awaiter->wakeup.settle(SleepOutcome::cancelled))
        awaiter->wakeup.resumeLater();
}

SleepAwaiter sleep(Clock &clock, std::chrono::nanoseconds duration, std::stop_token token)
{
    return SleepAwaiter(clock, duration, std::move(token));
}

} // namespace Quillo
