#pragma once

#include "Support/ClockAnimation.h"

#include <chrono>
#include <functional>

namespace Quillo {

// The account menu's coming and going on a clock: its panel fades in from transparent while it
// grows from 97 % of its size towards its bottom-leading corner, and leaves the same way back,
// both easing out. Opening takes 0.14 s, and so does closing from the account row; closing by an
// item, a click outside or Escape takes 0.12 s.
class AccountMenuTransition final
{
public:
    static constexpr std::chrono::milliseconds toggleDuration {140};
    static constexpr std::chrono::milliseconds closeDuration {120};

    struct Look
    {
        qreal opacity;
        qreal scale;

        friend bool operator==(const Look &, const Look &) = default;
    };
    // The panel's look at `presence`, from 0 (gone) to 1 (fully open).
    static Look lookAt(qreal presence);

    // `apply` gets the panel's look at every step.
    AccountMenuTransition(Clock &clock, std::function<void(Look)> apply);

    Look look() const { return lookAt(presence); }
    bool isLeaving() const { return leaving; }

    void enter();
    // Leaves over `duration`, then runs `whenGone`; a duration of zero is gone at once.
    void leave(std::chrono::nanoseconds duration, std::function<void()> whenGone);

private:
    std::function<void(Look)> apply;
    ClockAnimation animation;
    qreal presence = 0;
    bool leaving = false;
};

} // namespace Quillo
