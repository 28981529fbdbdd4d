/*
 * Keeps simulated time as an elapsed duration from which all three clock readings are derived, and
 * a map of alarms sorted by deadline and sequence number. schedule() enters an alarm in the map
 * and hands out an Alarm, whose destruction takes it out again. advance() takes due alarms from
 * the front, moves the time to each deadline and runs its wake function. Work for the main thread
 * waits in a separate queue, emptied after a repeating alarm that carries it or by
 * makeWaitingCalls().
 */
#include "Fakes/ManualClock.h"

#include "Fakes/EventLoop.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::nanoseconds startTime = 1000s;

} // namespace

class ManualClock::Alarm final : public Quillo::ClockAlarm
{
public:
    // `calls`, when given, wait for this alarm.
    Alarm(std::weak_ptr<State> state, std::shared_ptr<Key> key,
        std::shared_ptr<Quillo::MainThreadCalls> calls)
        : state(std::move(state)), key(std::move(key)), calls(std::move(calls))
    {
        if (this->calls)
            this->calls->tickerStarted();
    }

    ~Alarm() override
    {
        // A weak reference, because the clock may be gone already. For a single alarm that has
        // fired, the key is no longer in the map and nothing is erased.
        if (const auto clock = state.lock())
            clock->alarms.erase(*key);
        if (calls)
            calls->tickerStopped();
    }

private:
    std::weak_ptr<State> state;
    std::shared_ptr<Key> key;
    std::shared_ptr<Quillo::MainThreadCalls> calls;
};

ManualClock::ManualClock()
    : state(std::make_shared<State>())
    , mainThreadCalls(std::make_shared<Quillo::MainThreadCalls>())
    , origin(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
{ }

std::chrono::nanoseconds ManualClock::uptime() const
{
    return startTime + state->elapsed;
}

std::chrono::nanoseconds ManualClock::continuousTime() const
{
    return startTime + state->elapsed;
}

QDateTime ManualClock::now() const
{
    return origin.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(state->elapsed).count());
}

std::unique_ptr<Quillo::ClockAlarm> ManualClock::wakeAfter(
    std::chrono::nanoseconds delay, std::function<void()> wake)
{
    return schedule(std::max(delay, 0ns), 0ns, std::move(wake));
}

std::unique_ptr<Quillo::ClockAlarm> ManualClock::wakeEvery(
    std::chrono::nanoseconds period, std::function<void()> wake)
{
    // A period of zero would mark the alarm as a single one in Pending, so zero and negative
    // periods become 1 ns.
    period = std::max(period, 1ns);
    return schedule(period, period, std::move(wake));
}

std::unique_ptr<Quillo::ClockAlarm> ManualClock::schedule(
    std::chrono::nanoseconds delay, std::chrono::nanoseconds period, std::function<void()> wake)
{
    // The handle and the map entry share this key object: when advance() moves a repeating alarm
    // on, the handle still finds it. The sequence number keeps keys distinct when deadlines are
    // equal.
    auto key = std::make_shared<Key>(state->elapsed + delay, state->nextSequence++);
    const bool carriesCalls = Quillo::MainThreadCalls::carriedBy(period);
    state->alarms.emplace(*key, Pending {std::move(wake), period, key, carriesCalls});
    return std::make_unique<Alarm>(
        state, std::move(key), carriesCalls ? mainThreadCalls : nullptr);
}

void ManualClock::callOnMainThread(std::function<void()> call)
{
    mainThreadCalls->add(std::move(call));
}

void ManualClock::makeWaitingCalls()
{
    mainThreadCalls->makeWaiting();
}

void ManualClock::advance(std::chrono::nanoseconds by)
{
    // Negative steps count as zero, so time never runs backwards; alarms due right now still fire.
    const auto end = state->elapsed + std::max(by, 0ns);
    while (!state->alarms.empty() && state->alarms.begin()->first.first <= end) {
        // Taken out of the map before its wake function runs, so that function may set or disarm
        // alarms freely. With a period of 2 s from time zero, advance(5s) fires at 2 s and 4 s and
        // leaves the alarm due at 6 s.
        auto due = state->alarms.extract(state->alarms.begin());
        state->elapsed = due.key().first;
        Pending &pending = due.mapped();
        if (pending.period > 0ns) {
            // Due again before it runs, so that the call may disarm it; the call runs on a copy,
            // which disarming leaves alive.
            *pending.key = {state->elapsed + pending.period, state->nextSequence++};
            const auto wake = pending.wake;
            // Copied out too, since the next line moves `pending` back into the map.
            const bool carriesCalls = pending.carriesCalls;
            state->alarms.emplace(*pending.key, std::move(pending));
            wake();
            if (carriesCalls)
                mainThreadCalls->makeWaiting();
        } else {
            pending.wake();
        }
    }
    // Covers the rest of the way after the last alarm fired.
    state->elapsed = end;
}

std::size_t ManualClock::pendingAlarms() const
{
    return state->alarms.size();
}

std::optional<std::chrono::nanoseconds> ManualClock::nextDeadline() const
{
    if (state->alarms.empty())
        return std::nullopt;
    return startTime + state->alarms.begin()->first.first;
}

bool ManualClock::runToDeadline(const std::function<bool()> &endedEarly)
{
    using namespace std::chrono_literals;
    for (std::optional<std::chrono::nanoseconds> deadline = nextDeadline(); deadline;
         deadline = nextDeadline()) {
        // With the clock at 1000 s and a deadline at 1010 s this advances 9.999 s. A deadline less
        // than 1 ms away gives a negative step, which advance() takes as none.
        advance(*deadline - continuousTime() - 1ms);
        Quillo::processPendingEvents();
        if (endedEarly())
            return false;
        // A different earliest deadline means the events set or disarmed an alarm, and the loop
        // approaches the new one instead.
        if (nextDeadline() == deadline) {
            advance(1ms);
            return true;
        }
    }
    // No alarm is left to run to.
    return false;
}
