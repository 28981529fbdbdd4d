#pragma once

#include "Support/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace Quillo {

// Fades a panel window's opacity on a clock, 60 steps a second; a new fade replaces the running
// one, whose completion is dropped. Where the desktop cannot blend windows the fade is instant:
// the opacity jumps, and a fade-out's completion comes on the next turn of the event loop.
class PanelFade final
{
public:
    PanelFade(QWidget &window, Clock &clock) : window(window), clock(clock) { }

    void setBlending(bool canBlend) { blending = canBlend; }
    // From 0 to 1.
    void fadeIn(std::chrono::nanoseconds duration);
    // From the current opacity to 0; then `completion`.
    void fadeOut(std::chrono::nanoseconds duration, std::function<void()> completion);
    bool isRunning() const { return alarm != nullptr; }

private:
    void start(qreal from, qreal to, std::chrono::nanoseconds duration,
        std::function<void()> completion);
    void step();

    QWidget &window;
    Clock &clock;
    bool blending = true;
    qreal from = 0;
    qreal to = 0;
    std::chrono::nanoseconds startedAt {0};
    std::chrono::nanoseconds duration {0};
    std::function<void()> completion;
    std::unique_ptr<ClockAlarm> alarm;
};

} // namespace Quillo
