/*
 * Plays timed scenarios against AccountMenuTransition on a manual clock, so the results do not
 * depend on real time. A scenario is a table of steps, and play() walks through it: it moves the
 * clock to the step's time, makes the step's call if there is one, then compares the look, and
 * whether the menu is gone, with the table.
 */
#include "MainWindow/Navigation/AccountMenuTransition.h"

#include "Fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

using Look = AccountMenuTransition::Look;

// Between the ends, the looks are those of the last step (steps come every 1/60 s) on the
// ease-out curve 1 - (1 - t)².
constexpr Look closed {0, 0.97};
constexpr Look open {1, 1};

enum class Call { none, enter, leave };

struct Step
{
    // Milliseconds since the scenario began.
    int at;
    // Made after the clock has reached the step's time and before the look is checked, so the look
    // expected is the one right after the call.
    Call call;
    // Read for leave steps alone; enter() takes no duration.
    std::chrono::milliseconds duration {};
    // Then the look, and whether the menu is gone.
    Look look;
    bool gone = false;
};

Step enter(int at, Look look)
{
    return {at, Call::enter, {}, look};
}
Step leave(int at, std::chrono::milliseconds duration, Look look, bool gone = false)
{
    return {at, Call::leave, duration, look, gone};
}
Step after(int at, Look look, bool gone = false)
{
    return {at, Call::none, {}, look, gone};
}

struct Scenario
{
    const char *name;
    std::vector<Step> steps;
};

// Runs one scenario on a clock and transition of its own, so nothing carries over from the
// scenario before.
void play(const Scenario &scenario)
{
    SCOPED_TRACE(scenario.name);
    ManualClock clock;
    // Empty until the transition first hands out a look, which lets the check below tell "never
    // called" from a wrong look.
    std::optional<Look> applied;
    AccountMenuTransition transition(clock, [&](Look look) { applied = look; });
    bool gone = false;
    int now = 0;
    for (const Step &step : scenario.steps) {
        SCOPED_TRACE(step.at);
        // Steps hold absolute times while the clock takes differences: steps at 0, 50 and 100
        // advance it by 0, 50 and 50. List them in ascending order.
        clock.advance(std::chrono::milliseconds(step.at - now));
        now = step.at;
        if (step.call == Call::enter)
            transition.enter();
        else if (step.call == Call::leave)
            transition.leave(step.duration, [&] { gone = true; });
        // The table rounds to six decimals, hence a tolerance and not equality.
        EXPECT_NEAR(transition.look().opacity, step.look.opacity, 1e-6);
        EXPECT_NEAR(transition.look().scale, step.look.scale, 1e-6);
        EXPECT_EQ(gone, step.gone);
        // Once the menu is gone, the look last handed to the panel no longer matters and is not
        // compared.
        if (!gone) {
            ASSERT_TRUE(applied);
            EXPECT_EQ(*applied, transition.look()) << "the panel shows the look";
        }
    }
}

TEST(AccountMenuTransitionTest, FadesAndScalesInAndOutEasingOut)
{
    constexpr auto close = AccountMenuTransition::closeDuration;
    constexpr auto toggle = AccountMenuTransition::toggleDuration;
    // Closing multiplies the opacity it starts from by (1 - t)². After 50 of 120 ms that factor is
    // 0.340278; from a menu caught at 0.586735 it gives 0.199653. An interrupted opening still
    // takes the full closing time, so leaving at 50 ms ends at 170 ms.
    const Scenario scenarios[] = {
        {"opening grows from 97 % and fades in over 0.14 s",
            {
                enter(0, closed),
                after(50, {0.586735, 0.987602}),
                after(100, {0.918367, 0.997551}),
                after(139, {0.997732, 0.999932}),
                after(140, open),
                after(500, open),
            }},
        {"an item, a click outside or Escape closes over 0.12 s, then the menu is gone",
            {
                enter(0, closed),
                after(140, open),
                leave(140, close, open),
                after(190, {0.340278, 0.980208}),
                after(259, {0.000772, 0.970023}),
                after(260, closed, true),
            }},
        {"the account row closes it over 0.14 s, as it opened it",
            {
                enter(0, closed),
                leave(140, toggle, open),
                after(279, {0.002268, 0.970068}),
                after(280, closed, true),
            }},
        {"closing while it opens starts from the look it has reached",
            {
                enter(0, closed),
                after(50, {0.586735, 0.987602}),
                leave(50, close, {0.586735, 0.987602}),
                after(100, {0.199653, 0.975990}),
                after(170, closed, true),
            }},
        {"a sign-out elsewhere removes it at once",
            {
                enter(0, closed),
                after(140, open),
                leave(140, 0ms, closed, true),
            }},
    };
    for (const Scenario &scenario : scenarios)
        play(scenario);
}

} // namespace
