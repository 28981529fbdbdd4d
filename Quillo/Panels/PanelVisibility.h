#pragma once

#include "Support/ClockAnimation.h"

#include <chrono>
#include <functional>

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
    PanelVisibility(FloatingPanel &panel, Clock &clock);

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

    FloatingPanel &panel;
    ClockAnimation opacity;
    qint64 current = 0;
};

} // namespace Quillo
