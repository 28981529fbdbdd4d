/*
 * Drives DelayedAction with a clock moved by hand, so one-second delays pass without real waiting.
 * A table of step sequences checks which scheduled callbacks run, and a second test lets the
 * callback schedule itself again. After clock steps the tests give the event loop a few turns,
 * because the action's work goes on there.
 */
#include "Support/DelayedAction.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

void turn()
{
    // Work that one pass queues may only run in a later one, so a few passes let a short chain
    // settle.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(DelayedActionTest, RunsOnceAfterItsDelayUnlessReplacedOrCancelled)
{
    enum class Step { advance, reschedule, cancel, destroy };
    struct Case
    {
        const char *name;
        // The duration matters only for advance; the other steps ignore it and carry 0ns.
        std::vector<std::pair<Step, std::chrono::nanoseconds>> steps;
        // Which scheduled actions ran, in order: 1 for the first, 2 for a replacement.
        std::vector<int> expectedRuns;
        // Whether the task's first turn comes right after scheduling, or only after the first
        // step: then, when that step destroys the owner, the task must not reach for its clock.
        bool turnsBeforeTheSteps = true;
    };
    const Case cases[] = {
        {"runs once its delay has passed", {{Step::advance, 999ms}, {Step::advance, 1ms}}, {1}},
        {"runs only once", {{Step::advance, 1s}, {Step::advance, 10s}}, {1}},
        {"a replacement takes over with its own delay",
            {{Step::advance, 900ms}, {Step::reschedule, 0ns}, {Step::advance, 999ms},
                {Step::advance, 1ms}},
            {2}},
        {"a cancel drops it", {{Step::advance, 500ms}, {Step::cancel, 0ns}, {Step::advance, 1s}},
            {}},
        {"destroying it drops it", {{Step::destroy, 0ns}, {Step::advance, 2s}}, {}},
        {"destroyed before its first turn, it touches nothing of its owner",
            {{Step::destroy, 0ns}, {Step::advance, 2s}}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        auto action = std::make_unique<DelayedAction>(clock);
        std::vector<int> runs;
        action->schedule(1s, [&runs] { runs.push_back(1); });
        if (c.turnsBeforeTheSteps)
            turn();
        for (const auto &[step, by] : c.steps) {
            switch (step) {
            case Step::advance:
                clock.advance(by);
                break;
            case Step::reschedule:
                // The new delay counts in full from here. Replaced at 900ms, the action must still
                // be silent at 1899ms and run at 1900ms, while the first one's deadline at 1s
                // passes without a run.
                action->schedule(1s, [&runs] { runs.push_back(2); });
                break;
            case Step::cancel:
                action->cancel();
                break;
            case Step::destroy:
                // The clock and runs outlive the action, so a task left behind would show up as an
                // extra run or a pending alarm.
                action.reset();
                break;
            }
            turn();
        }
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(clock.pendingAlarms(), 0u);
        if (action) {
            EXPECT_FALSE(action->isPending());
        }
    }
}

TEST(DelayedActionTest, IsNoLongerPendingWhileItRunsSoItMayScheduleTheNext)
{
    ManualClock clock;
    DelayedAction action(clock);
    std::vector<bool> pendingWhileRunning;
    int runs = 0;
    // A lambda cannot name itself, so it reschedules through the std::function that holds it.
    std::function<void()> repeat = [&] {
        // Sampled before rescheduling, which would make the action pending again.
        pendingWhileRunning.push_back(action.isPending());
        if (++runs < 3)
            action.schedule(1s, repeat);
    };
    action.schedule(1s, repeat);
    EXPECT_TRUE(action.isPending());

    // Five seconds for three runs: the last two show that nothing more comes once the callback
    // stops rescheduling.
    for (int second = 0; second < 5; ++second) {
        turn();
        clock.advance(1s);
        turn();
    }

    EXPECT_EQ(runs, 3);
    EXPECT_EQ(pendingWhileRunning, (std::vector {false, false, false}));
    EXPECT_FALSE(action.isPending());
}

} // namespace
