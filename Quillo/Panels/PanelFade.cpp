/*
 * Moves a window's opacity from one value to another in timed steps. start() records the fade and
 * sets an alarm, and step() sets the next one until progress reaches 1. The opacity comes from the
 * time elapsed, not from a step count, so a late alarm skips ahead instead of slowing the fade.
 */
#include "Panels/PanelFade.h"

#include <QEasingCurve>
#include <QWidget>

#include <algorithm>

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds frameInterval {1'000'000'000 / 60};

} // namespace

void PanelFade::fadeIn(std::chrono::nanoseconds length)
{
    start(0, 1, length, {});
}

void PanelFade::fadeOut(std::chrono::nanoseconds length, std::function<void()> done)
{
    start(window.windowOpacity(), 0, length, std::move(done));
}

void PanelFade::start(qreal start, qreal end, std::chrono::nanoseconds length,
    std::function<void()> done)
{
    from = start;
    to = end;
    completion = std::move(done);
    if (!blending) {
        window.setWindowOpacity(to);
        duration = {};
        alarm = clock.wakeAfter({}, [this] { step(); });
        return;
    }
    window.setWindowOpacity(from);
    startedAt = clock.uptime();
    duration = length;
    alarm = clock.wakeAfter(frameInterval, [this] { step(); });
}

void PanelFade::step()
{
    const auto elapsed = clock.uptime() - startedAt;
    const double progress = duration.count() > 0
        ? std::clamp(double(elapsed.count()) / double(duration.count()), 0.0, 1.0)
        : 1.0;
    window.setWindowOpacity(from + (to - from) * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress));
    if (progress < 1.0) {
        // The last wait is cut short: 90 ms into a 100 ms fade it is 10 ms, not a full frame.
        alarm = clock.wakeAfter(std::min(frameInterval, duration - elapsed), [this] { step(); });
        return;
    }
    // The alarm is cleared and the completion taken out of its member before the call, so a
    // completion that starts a new fade does not have that fade's alarm or completion wiped.
    alarm.reset();
    if (const auto done = std::exchange(completion, nullptr))
        done();
}

} // namespace Quillo
