/*
 * Checks the steps, the end and the completion of ClockAnimation on a clock moved by hand.
 * Recorder collects each value and the id of each run that completes, so a test starts a run,
 * advances the clock and compares the lists.
 */
#include "Support/ClockAnimation.h"
#include "Fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

struct Recorder
{
    ManualClock clock;
    std::vector<qreal> values;
    std::vector<int> completions;
    // Declared last, so it is destroyed before the clock and the lists it uses. The callback holds
    // this, so a Recorder must stay where it was created.
    ClockAnimation animation {clock, [this](qreal value) { values.push_back(value); }};

    void run(qreal from, qreal to, std::chrono::nanoseconds duration, int id)
    {
        animation.run(
            from, to, duration, QEasingCurve::Linear, [this, id] { completions.push_back(id); });
    }
};

TEST(ClockAnimationTest, StepsSixtyTimesASecondAndEndsExactlyOnItsEnd)
{
    Recorder recorder;
    recorder.run(0.2, 0.8, 50ms, 1);
    // Two steps are due by now, at about 16.7 and 33.3 ms, with the values 0.4 and 0.6.
    recorder.clock.advance(49ms);
    // Steps at 1/60 s, 2/60 s and 3/60 s; the last one, cut short, lands on the end.
    ASSERT_EQ(recorder.values.size(), 2u);
    EXPECT_NEAR(recorder.values[0], 0.2 + 0.6 / 3, 1e-6);
    EXPECT_NEAR(recorder.values[1], 0.2 + 0.6 * 2 / 3, 1e-6);
    EXPECT_TRUE(recorder.completions.empty());
    recorder.clock.advance(1ms);
    // Compared exactly, unlike the steps: the end must be the given value and not a rounded sum.
    EXPECT_EQ(recorder.values.back(), 0.8);
    EXPECT_EQ(recorder.completions, std::vector {1});
    EXPECT_FALSE(recorder.animation.isRunning());
    EXPECT_EQ(recorder.clock.pendingAlarms(), 0u);
}

TEST(ClockAnimationTest, ARunReplacesTheOneUnderWayAndAStopDropsItsCompletion)
{
    Recorder recorder;
    recorder.run(0, 1, 100ms, 1);
    recorder.clock.advance(50ms);
    // Starts halfway through run 1, whose id must not turn up even a second later.
    recorder.run(1, 0, 100ms, 2);
    recorder.clock.advance(1s);
    EXPECT_EQ(recorder.completions, std::vector {2});

    recorder.run(0, 1, 100ms, 3);
    recorder.clock.advance(50ms);
    recorder.animation.stop();
    const qreal stopped = recorder.values.back();
    recorder.clock.advance(1s);
    EXPECT_EQ(recorder.values.back(), stopped);
    EXPECT_EQ(recorder.completions, std::vector {2});

    // Even without a duration the value is not set inside run. The start value 0.4 is skipped, and
    // the due alarm brings 1.0 on the next advance, even one of 0 ms.
    recorder.run(0.4, 1, 0ms, 4);
    EXPECT_EQ(recorder.values.back(), stopped) << "never before run returns";
    recorder.clock.advance(0ms);
    EXPECT_EQ(recorder.values.back(), 1.0);
    EXPECT_EQ((recorder.completions), (std::vector {2, 4}));
}

} // namespace
