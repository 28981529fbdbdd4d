#include "Panels/PanelVisibility.h"

#include "Panels/FloatingPanel.h"
#include "Platform/PanelDesktop.h"

#include <QEasingCurve>

#include <algorithm>

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds frameInterval {1'000'000'000 / 60};

} // namespace

void PanelVisibility::fadeIn(std::chrono::nanoseconds length)
{
    panel.setWindowOpacity(0);
    fade(1, length, {});
    panel.orderFront();
}

void PanelVisibility::hide(std::chrono::nanoseconds length, std::function<void()> whenGone)
{
    const qint64 hiding = ++current;
    if (!panel.isVisible()) {
        if (whenGone)
            whenGone();
        return;
    }
    fade(0, length, [this, hiding, whenGone = std::move(whenGone)] {
        if (current != hiding)
            return;
        panel.orderOut();
        if (whenGone)
            whenGone();
    });
}

void PanelVisibility::fade(
    qreal end, std::chrono::nanoseconds length, std::function<void()> done)
{
    if (!panel.desktop().isCompositing()) {
        panel.setWindowOpacity(end);
        length = {};
    }
    from = panel.windowOpacity();
    to = end;
    completion = std::move(done);
    startedAt = clock.uptime();
    duration = length;
    alarm = clock.wakeAfter(std::min(frameInterval, duration), [this] { step(); });
}

void PanelVisibility::step()
{
    const auto elapsed = clock.uptime() - startedAt;
    const double progress = duration.count() > 0
        ? std::clamp(double(elapsed.count()) / double(duration.count()), 0.0, 1.0)
        : 1.0;
    const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress);
    panel.setWindowOpacity(from + (to - from) * eased);
    if (progress < 1.0) {
        alarm = clock.wakeAfter(std::min(frameInterval, duration - elapsed), [this] { step(); });
        return;
    }
    alarm.reset();
    if (const auto done = std::exchange(completion, nullptr))
        done();
}

} // namespace Quillo
