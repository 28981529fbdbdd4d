/*
 * Fades a panel's window opacity, using a generation counter to drop the end of a fade-out that a
 * later show or hide has overtaken.
 */
#include "Panels/PanelVisibility.h"

#include "Panels/FloatingPanel.h"
#include "Platform/PanelDesktop.h"

namespace Quillo {

PanelVisibility::PanelVisibility(FloatingPanel &panel, Clock &clock)
    : panel(panel), opacity(clock, [&panel](qreal value) { panel.setWindowOpacity(value); })
{ }

void PanelVisibility::fadeIn(std::chrono::nanoseconds length)
{
    // Set before the panel comes to the front, so it does not flash opaque, and because fade()
    // starts from the opacity it reads.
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

void PanelVisibility::fade(qreal end, std::chrono::nanoseconds length, std::function<void()> done)
{
    if (!panel.desktop().isCompositing()) {
        panel.setWindowOpacity(end);
        length = {};
    }
    // Starting at the present opacity lets an interrupted fade turn round without a jump.
    opacity.run(panel.windowOpacity(), end, length, QEasingCurve::InOutQuad, std::move(done));
}

} // namespace Quillo
