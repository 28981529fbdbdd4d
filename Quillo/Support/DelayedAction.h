#pragma once

#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <chrono>
#include <functional>

namespace Quillo {

// One action that runs once a delay on the clock has passed: the timed end of a notice or of a
// shown result. Scheduling again replaces the pending action, and cancelling or destroying the
// object drops it, so a superseded action never runs. Lives on one thread with an event loop.
class DelayedAction final
{
public:
    explicit DelayedAction(Clock &clock) : clock(clock) { }
    DelayedAction(const DelayedAction &) = delete;
    DelayedAction &operator=(const DelayedAction &) = delete;

    void schedule(std::chrono::nanoseconds delay, std::function<void()> action);
    void cancel() { task = {}; }
    bool isPending() const { return !task.id().isNull(); }

private:
    Clock &clock;
    TaskHandle task;
};

} // namespace Quillo
