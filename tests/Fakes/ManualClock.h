#pragma once

#include "Support/Clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// A clock whose time moves only when a test calls advance(). Uptime, continuous time and the wall
// clock all move together by the amount advanced.
//
// advance() fires the due alarms synchronously, inside the call, one at a time in deadline order
// (ties in the order they were set), with the clock standing at each alarm's deadline while it
// fires; an alarm set while advancing fires in the same call when it falls due before its end. A
// repeating alarm is due again one period after each call, and fires once for every period.
// So a coroutine sleeping on this clock has resumed and run to its next suspension when advance()
// returns. What the awaitables resume on the next event-loop turn (after a stop request or a
// signal) needs processPendingEvents() of EventLoop.h as well. Calls for the main thread wait for
// a repeating alarm of at most MainThreadCalls::longestWait as they do on the system clock, and
// come right after it fires.
class ManualClock final : public Quillo::Clock
{
public:
    // Starts at uptime 1000 s, continuous time 1000 s, and 2026-01-01 00:00 UTC.
    ManualClock();

    std::chrono::nanoseconds uptime() const override;
    std::chrono::nanoseconds continuousTime() const override;
    QDateTime now() const override;
    std::unique_ptr<Quillo::ClockAlarm> wakeAfter(
        std::chrono::nanoseconds delay, std::function<void()> wake) override;
    std::unique_ptr<Quillo::ClockAlarm> wakeEvery(
        std::chrono::nanoseconds period, std::function<void()> wake) override;
    void callOnMainThread(std::function<void()> call) override;
    void makeWaitingCalls() override;

    void advance(std::chrono::nanoseconds by);
    // Alarms set and neither fired nor disarmed.
    std::size_t pendingAlarms() const;
    // When the earliest of those is due, on the continuous clock; nothing without one.
    std::optional<std::chrono::nanoseconds> nextDeadline() const;
    // Moves to 1 ms before the earliest deadline and delivers the events posted meanwhile; unless
    // `endedEarly()` then holds, moves onto the deadline and returns true. A deadline set again
    // by those events is followed to its new time: a transfer's last progress, reported from Qt's
    // network thread, can reach a request after its server had it all and start its idle limit
    // again.
    bool runToDeadline(const std::function<bool()> &endedEarly);

private:
    // Deadline (elapsed time) and sequence number.
    using Key = std::pair<std::chrono::nanoseconds, std::uint64_t>;

    struct Pending
    {
        std::function<void()> wake;
        // Zero for a single alarm.
        std::chrono::nanoseconds period;
        // Where the alarm's handle finds it; moved on with each repetition.
        std::shared_ptr<Key> key;
        // The main thread's calls wait for it.
        bool carriesCalls = false;
    };

    struct State
    {
        std::chrono::nanoseconds elapsed {0};
        std::uint64_t nextSequence = 0;
        std::map<Key, Pending> alarms;
    };

    class Alarm;

    std::unique_ptr<Quillo::ClockAlarm> schedule(std::chrono::nanoseconds delay,
        std::chrono::nanoseconds period, std::function<void()> wake);

    // Shared with the alarms, which may outlive the clock.
    std::shared_ptr<State> state;
    const std::shared_ptr<Quillo::MainThreadCalls> mainThreadCalls;
    QDateTime origin;
};
