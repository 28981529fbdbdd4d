/*
 * Checks that a cancellable coroutine sleep ends exactly once, either as elapsed or as cancelled.
 * Time comes from a manual clock that moves only when a test advances it, so no test waits for
 * real. A passed deadline resumes the sleeper inside the call that advances the clock, while a
 * stop request takes effect only on the next turn of the Qt event loop. That is why the tests call
 * processEvents after a cancel but not after an advance, and count pending alarms at the end.
 */
#include "Support/Sleep.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

// Starts a sleep and writes its result through the reference once it ends, so an empty outcome
// means it is still asleep. The clock and the outcome belong to the caller and must outlive the
// coroutine.
QCoro::Task<> sleepInto(Clock &clock, std::chrono::nanoseconds duration, std::stop_token token,
    std::optional<SleepOutcome> &outcome)
{
    outcome = co_await sleep(clock, duration, token);
}

TEST(SleepTest, EndsAtTheDeadlineOrOnCancellationWhicheverComesFirst)
{
    enum class Action { advance, cancel, turn };
    struct Step
    {
        Action action;
        std::chrono::nanoseconds by;
        // The outcome right after this step, not just at the end of the case. This is what catches
        // a sleep that ends one step too early.
        std::optional<SleepOutcome> expected;
    };
    struct Case
    {
        const char *name;
        std::chrono::nanoseconds duration;
        bool cancelledBeforeStart;
        std::optional<SleepOutcome> expectedAtStart;
        std::vector<Step> steps;
    };
    constexpr auto elapsed = SleepOutcome::elapsed;
    constexpr auto cancelled = SleepOutcome::cancelled;
    // In the first case 999ms of a 1s sleep leaves the outcome empty, a turn of the loop changes
    // nothing, and the last 1ms ends it. In the third case the cancel comes first, so advancing 2s
    // past the 1s deadline still leaves the outcome empty, and the turn then yields cancelled.
    const Case cases[] = {
        {"elapses only once the clock reaches the deadline", 1s, false, std::nullopt,
            {{Action::advance, 999ms, std::nullopt}, {Action::turn, 0ns, std::nullopt},
                {Action::advance, 1ms, elapsed}}},
        {"cancel wakes it on the next turn without the clock moving", 10s, false, std::nullopt,
            {{Action::advance, 1s, std::nullopt}, {Action::cancel, 0ns, std::nullopt},
                {Action::turn, 0ns, cancelled}, {Action::advance, 10s, cancelled}}},
        {"a cancel wins over a deadline passed before the next turn", 1s, false, std::nullopt,
            {{Action::cancel, 0ns, std::nullopt}, {Action::advance, 2s, std::nullopt},
                {Action::turn, 0ns, cancelled}}},
        {"a cancel after the sleep elapsed changes nothing", 1s, false, std::nullopt,
            {{Action::advance, 1s, elapsed}, {Action::cancel, 0ns, elapsed},
                {Action::turn, 0ns, elapsed}}},
        {"already cancelled: ends at once", 1s, true, cancelled, {}},
        {"cancellation beats a zero duration", 0ns, true, cancelled, {}},
        {"zero duration: ends at once", 0ns, false, elapsed, {}},
        {"negative duration: ends at once", -1s, false, elapsed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        std::stop_source source;
        if (c.cancelledBeforeStart)
            source.request_stop();
        std::optional<SleepOutcome> outcome;
        sleepInto(clock, c.duration, source.get_token(), outcome);
        EXPECT_EQ(outcome, c.expectedAtStart);
        for (const Step &step : c.steps) {
            switch (step.action) {
            case Action::advance:
                clock.advance(step.by);
                break;
            case Action::cancel:
                source.request_stop();
                break;
            case Action::turn:
                QCoreApplication::processEvents();
                break;
            }
            EXPECT_EQ(outcome, step.expected) << "after step " << int(step.action);
        }
        EXPECT_EQ(clock.pendingAlarms(), 0u) << "an ended sleep left its alarm behind";
    }
}

TEST(SleepTest, ConcurrentSleepsEndInDeadlineOrder)
{
    ManualClock clock;
    std::stop_source source;
    std::vector<int> order;
    // Everything is passed as a parameter because parameters are kept in the coroutine frame,
    // while captures would stay in the lambda object.
    const auto sleeper = [](Clock &clock, std::chrono::nanoseconds duration, std::stop_token token,
                             std::vector<int> &order, int name) -> QCoro::Task<> {
        if (co_await sleep(clock, duration, token) == SleepOutcome::elapsed)
            order.push_back(name);
    };
    sleeper(clock, 3s, source.get_token(), order, 3);
    sleeper(clock, 1s, source.get_token(), order, 1);
    sleeper(clock, 2s, source.get_token(), order, 2);
    // One jump passes all three deadlines, so the order comes from the deadlines 1s, 2s, 3s and
    // not from the start order 3, 1, 2.
    clock.advance(5s);
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3}));
}

TEST(SleepTest, StopFromAnotherThreadResumesOnTheSleepingThread)
{
    ManualClock clock;
    std::stop_source source;
    std::optional<SleepOutcome> outcome;
    QThread *resumedOn = nullptr;
    const auto sleeper
        = [](Clock &clock, std::stop_token token, std::optional<SleepOutcome> &outcome,
              QThread *&resumedOn) -> QCoro::Task<> {
        outcome = co_await sleep(clock, 1h, token);
        resumedOn = QThread::currentThread();
    };
    sleeper(clock, source.get_token(), outcome, resumedOn);

    // Joining first makes sure the request has been made before the check. The outcome is still
    // empty then, because the sleeper is resumed by this thread's event loop and not by the thread
    // that asked for the stop.
    std::thread([&source] { source.request_stop(); }).join();
    EXPECT_FALSE(outcome.has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome, SleepOutcome::cancelled);
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

} // namespace
