#pragma once

#include "Support/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Quillo {

class FloatingPanel;

// Shows and hides one floating panel with fades of its opacity on a clock, 60 steps a second.
// Every show and hide raises the visibility generation; a fade-out orders the panel out only
// while its generation is still current, so a panel shown again during a fade-out stays up.
// Where the desktop cannot blend windows the fades are instant, and a fade-out ends on the next
// turn of the event loop.
class PanelVisibility final
{
public:
    PanelVisibility(FloatingPanel &panel, Clock &clock) : panel(panel), clock(clock) { }

    qint64 generation() const { return current; }
    // Starts a showing: raises the generation and returns it, so that what the caller builds
    // for this showing can tell when it is over. Then fadeIn().
    qint64 beginShowing() { return ++current; }
    // Brings the panel to the front from transparent, without taking the focus.
    void fadeIn(std::chrono::nanoseconds duration);
    // Raises the generation. A visible panel fades out and, unless shown or hidden again
    // meanwhile, is ordered out; then `whenGone` runs. For a hidden panel it runs at once.
    void hide(std::chrono::nanoseconds duration, std::function<void()> whenGone = {});

private:
    void fade(qreal to, std::chrono::nanoseconds duration, std::function<void()> completion);
    void step();

    FloatingPanel &panel;
    Clock &clock;
    qint64 current = 0;
    qreal from = 0;
    qreal to = 0;
    std::chrono::nanoseconds startedAt {0};
    std::chrono::nanoseconds duration {0};
    std::function<void()> completion;
    std::unique_ptr<ClockAlarm> alarm;
};

} // namespace Quillo
