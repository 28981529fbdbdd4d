/*
 * Moves one stored presence between 0 and 1 with a single animation, whose every step saves the
 * value before handing the look made from it to the callback.
 */
#include "MainWindow/Navigation/AccountMenuTransition.h"

namespace Quillo {

AccountMenuTransition::Look AccountMenuTransition::lookAt(qreal presence)
{
    return {.opacity = presence, .scale = 0.97 + 0.03 * presence};
}

AccountMenuTransition::AccountMenuTransition(Clock &clock, std::function<void(Look)> apply)
    : apply(std::move(apply)), animation(clock, [this](qreal value) {
        presence = value;
        this->apply(look());
    })
{ }

void AccountMenuTransition::enter()
{
    leaving = false;
    apply(look());
    // Starts from the presence reached so far: a menu reopened at 0.4 on its way out grows on from
    // 0.4 without a jump.
    animation.run(presence, 1, toggleDuration, QEasingCurve::OutQuad);
}

void AccountMenuTransition::leave(std::chrono::nanoseconds duration, std::function<void()> whenGone)
{
    leaving = true;
    if (duration <= std::chrono::nanoseconds::zero()) {
        animation.stop();
        presence = 0;
        whenGone();
        return;
    }
    animation.run(presence, 0, duration, QEasingCurve::OutQuad, std::move(whenGone));
}

} // namespace Quillo
