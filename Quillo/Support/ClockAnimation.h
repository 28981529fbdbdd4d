#pragma once

#include "Support/Clock.h"

#include <QEasingCurve>

#include <chrono>
#include <functional>
#include <memory>

namespace Quillo {

// Runs one value from a start to an end along an easing curve on a clock, 60 steps a second:
// the fades of the floating panels, the coming and going of the account menu. Each step hands the
// value to `apply`; the last one hands over the end exactly and then runs the completion. Running
// again replaces the animation under way, and stopping or destroying the object drops it with
// its completion. Lives on one thread with an event loop.
class ClockAnimation final
{
public:
    ClockAnimation(Clock &clock, std::function<void(qreal)> apply)
        : clock(clock), apply(std::move(apply))
    { }
    ClockAnimation(const ClockAnimation &) = delete;
    ClockAnimation &operator=(const ClockAnimation &) = delete;

    // A duration of zero applies the end on the next turn of the event loop.
    void run(qreal from, qreal to, std::chrono::nanoseconds duration, QEasingCurve::Type curve,
        std::function<void()> completion = {});
    void stop();
    bool isRunning() const { return alarm != nullptr; }

private:
    void step();

    Clock &clock;
    std::function<void(qreal)> apply;
    qreal from = 0;
    qreal to = 0;
    QEasingCurve curve;
    std::chrono::nanoseconds startedAt {0};
    std::chrono::nanoseconds duration {0};
    std::function<void()> completion;
    std::unique_ptr<ClockAlarm> alarm;
};

} // namespace Quillo
