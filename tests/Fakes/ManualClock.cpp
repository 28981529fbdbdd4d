#include "Fakes/ManualClock.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::nanoseconds startTime = 1000s;

} // namespace

class ManualClock::Alarm final : public Quillo::ClockAlarm
{
public:
    Alarm(std::weak_ptr<State> state, Key key) : state(std::move(state)), key(key) { }

    ~Alarm() override
    {
        if (const auto clock = state.lock())
            clock->alarms.erase(key);
    }

private:
    std::weak_ptr<State> state;
    Key key;
};

ManualClock::ManualClock()
    : state(std::make_shared<State>()), origin(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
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
    const Key key {state->elapsed + std::max(delay, 0ns), state->nextSequence++};
    state->alarms.emplace(key, std::move(wake));
    return std::make_unique<Alarm>(state, key);
}

void ManualClock::advance(std::chrono::nanoseconds by)
{
    const auto end = state->elapsed + std::max(by, 0ns);
    while (!state->alarms.empty() && state->alarms.begin()->first.first <= end) {
        auto due = state->alarms.extract(state->alarms.begin());
        state->elapsed = due.key().first;
        due.mapped()();
    }
    state->elapsed = end;
}

std::size_t ManualClock::pendingAlarms() const
{
    return state->alarms.size();
}
