#pragma once

#include "Support/Clock.h"
#include "Support/Wakeup.h"

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

enum class SleepOutcome { elapsed, cancelled };

// Awaiter of sleep(); not made directly.
class [[nodiscard]] SleepAwaiter
{
public:
    SleepAwaiter(Clock &clock, std::chrono::nanoseconds duration, std::stop_token token);
    // Movable only before it is awaited (see Wakeup).
    SleepAwaiter(SleepAwaiter &&other) noexcept;
    SleepAwaiter &operator=(SleepAwaiter &&) = delete;
    ~SleepAwaiter();

    bool await_ready();
    void await_suspend(std::coroutine_handle<> coroutine);
    SleepOutcome await_resume() const { return wakeup.outcome(); }

private:
    struct OnStop
    {
        SleepAwaiter *awaiter;
        void operator()() const;
    };

    Clock &clock;
    std::chrono::nanoseconds duration;
    std::stop_token token;
    Wakeup<SleepOutcome> wakeup;
    std::unique_ptr<ClockAlarm> alarm;
    std::optional<std::stop_callback<OnStop>> onStop;
};

// `co_await sleep(clock, 500ms, token)` waits `duration` on the clock's continuous time. It
// returns `elapsed` from the clock's alarm, or `cancelled` on the event-loop turn after a stop
// request (at once when the stop was requested before the sleep began), whichever comes first.
SleepAwaiter sleep(Clock &clock, std::chrono::nanoseconds duration, std::stop_token token);

} // namespace Quillo
