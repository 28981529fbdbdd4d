#pragma once

#include "Support/MainThreadCalls.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace Quillo {

// A pending wake-up of a Clock. Destroying it disarms it; it may be destroyed from inside its own
// wake function, and after its clock.
class ClockAlarm
{
public:
    virtual ~ClockAlarm() = default;
};

// Every reading of time and every timer of the program goes through a Clock, so that tests can
// drive time by hand instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin that stands still while the machine is suspended.
    virtual std::chrono::nanoseconds uptime() const = 0;
    // Monotonic time since an arbitrary origin that keeps counting while the machine is suspended.
    virtual std::chrono::nanoseconds continuousTime() const = 0;
    // Wall-clock time, in UTC.
    virtual QDateTime now() const = 0;

    // Calls `wake` once, on the calling thread's event loop, when `delay` has passed on the
    // continuous clock (a delay of zero or less fires as soon as possible). Never calls it before
    // returning. The calling thread must run a Qt event loop.
    [[nodiscard]] virtual std::unique_ptr<ClockAlarm> wakeAfter(
        std::chrono::nanoseconds delay, std::function<void()> wake)
        = 0;
    // Calls `wake` on the calling thread's event loop every `period` on the continuous clock,
    // first one period from now, until the alarm is destroyed: one timer for all the periods.
    // Periods that pass while the loop is busy give one call, not one each. The calling thread
    // must run a Qt event loop.
    [[nodiscard]] virtual std::unique_ptr<ClockAlarm> wakeEvery(
        std::chrono::nanoseconds period, std::function<void()> wake)
        = 0;

    // Calls `call` on the main thread's event loop, calls in the order they were made. While a
    // repeating alarm of at most `MainThreadCalls::longestWait` runs on the main thread, the call
    // waits for that alarm's next tick and comes right after it, so that the thread wakes once
    // for both. Any thread.
    virtual void callOnMainThread(std::function<void()> call) = 0;
    // Makes the calls still waiting for a tick now. Main thread.
    virtual void makeWaitingCalls() = 0;
};

// The machine's clocks: CLOCK_MONOTONIC, CLOCK_BOOTTIME and the system time.
class SystemClock final : public Clock
{
public:
    // The process-wide instance; any thread may use it.
    static SystemClock &shared();

    std::chrono::nanoseconds uptime() const override;
    std::chrono::nanoseconds continuousTime() const override;
    QDateTime now() const override;
    std::unique_ptr<ClockAlarm> wakeAfter(
        std::chrono::nanoseconds delay, std::function<void()> wake) override;
    std::unique_ptr<ClockAlarm> wakeEvery(
        std::chrono::nanoseconds period, std::function<void()> wake) override;
    void callOnMainThread(std::function<void()> call) override;
    void makeWaitingCalls() override;

private:
    SystemClock();

    const std::shared_ptr<MainThreadCalls> mainThreadCalls;
};

// A duration in whole milliseconds, halves rounded away from zero, as log lines and recording
// lengths give it.
qint64 wholeMilliseconds(std::chrono::nanoseconds duration);

} // namespace Quillo
