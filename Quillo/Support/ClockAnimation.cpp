/*
 * Moves a value along a curve by one-shot alarms: run() records the start and arms the first, and
 * step() derives the value from the elapsed uptime, not from a count of steps, then arms the next.
 * A late wake thus skips ahead instead of lengthening the animation.
 */
#include "Support/ClockAnimation.h"

#include <algorithm>
#include <utility>

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds frameInterval {1'000'000'000 / 60};

} // namespace

void ClockAnimation::run(qreal start, qreal end, std::chrono::nanoseconds length,
    QEasingCurve::Type easing, std::function<void()> done)
{
    from = start;
    to = end;
    curve = QEasingCurve(easing);
    completion = std::move(done);
    startedAt = clock.uptime();
    duration = length;
    alarm = clock.wakeAfter(std::min(frameInterval, duration), [this] { step(); });
}

void ClockAnimation::stop()
{
    alarm.reset();
    completion = nullptr;
}

void ClockAnimation::step()
{
    const auto elapsed = clock.uptime() - startedAt;
    const double progress = duration.count() > 0
        ? std::clamp(double(elapsed.count()) / double(duration.count()), 0.0, 1.0)
        : 1.0;
    apply(progress < 1.0 ? from + (to - from) * curve.valueForProgress(progress) : to);
    if (progress < 1.0) {
        alarm = clock.wakeAfter(std::min(frameInterval, duration - elapsed), [this] { step(); });
        return;
    }
    alarm.reset();
    // Taken out before the call, so that the completion may itself call run() with a new one.
    if (const auto done = std::exchange(completion, nullptr))
        done();
}

} // namespace Quillo
