/*
 * Checks the system clock on the real event loop and the manual clock that other tests use in its
 * place. An alarm lives as long as the object returned by wakeAfter or wakeEvery: resetting that
 * pointer disarms it, even from inside its own wake function. The system clock's tests process
 * events until a flag or count is reached. Those of the manual clock call advance, which fires the
 * due alarms before it returns.
 */
#include "Support/Clock.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Reading the folder opens a descriptor that may be counted too, so the numbers are good for
// comparing with each other only. The System filter adds entries that are not regular files, such
// as sockets and pipes.
int openDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

TEST(ClockTest, SystemClockReadingsNeverGoBack)
{
    auto &clock = SystemClock::shared();
    auto uptime = clock.uptime();
    auto continuous = clock.continuousTime();
    for (int i = 0; i < 100000; ++i) {
        const auto nextUptime = clock.uptime();
        const auto nextContinuous = clock.continuousTime();
        // Equal readings are fine, since two calls can fall on the same tick; only a smaller one
        // fails.
        ASSERT_GE(nextUptime, uptime);
        ASSERT_GE(nextContinuous, continuous);
        uptime = nextUptime;
        continuous = nextContinuous;
    }
    EXPECT_GT(uptime, 0ns);
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
}

TEST(ClockTest, SystemClockAlarmsFireOnTheEventLoopUnlessDisarmed)
{
    auto &clock = SystemClock::shared();
    bool disarmedFired = false;
    bool zeroFired = false;
    bool selfDestroyingFired = false;
    bool lastFired = false;

    auto disarmed = clock.wakeAfter(1ms, [&] { disarmedFired = true; });
    // Disarmed before the event loop has had a turn, so its function must not be called at all.
    disarmed.reset();
    const auto zero = clock.wakeAfter(0ns, [&] { zeroFired = true; });
    // The way a sleep's alarm ends: the wake function destroys the alarm that calls it.
    std::unique_ptr<ClockAlarm> selfDestroying;
    // The flag is set after the reset, through the function's own captures, so these must survive
    // the alarm's destruction until the call returns.
    selfDestroying = clock.wakeAfter(2ms, [&] {
        selfDestroying.reset();
        selfDestroyingFired = true;
    });
    // Due long after the 1 ms and 2 ms alarms, so once it has fired, a disarmed alarm that was
    // still alive would have fired as well.
    const auto last = clock.wakeAfter(30ms, [&] { lastFired = true; });
    EXPECT_FALSE(zeroFired) << "fired before wakeAfter returned";

    ASSERT_TRUE(processEventsUntil([&] { return lastFired; }));
    EXPECT_TRUE(zeroFired);
    EXPECT_TRUE(selfDestroyingFired);
    EXPECT_EQ(selfDestroying, nullptr);
    EXPECT_FALSE(disarmedFired);
}

// The poll's alarm: one descriptor, re-armed by the kernel, however many periods pass.
TEST(ClockTest, SystemClockRepeatingAlarmsKeepFiringOnOneTimerUntilDisarmed)
{
    auto &clock = SystemClock::shared();
    int repeats = 0;
    int selfDestroyingRepeats = 0;
    std::unique_ptr<ClockAlarm> repeating = clock.wakeEvery(2ms, [&] { ++repeats; });
    // Counted with only the first alarm armed. The second is gone by the time of the comparison,
    // so its descriptor must have been closed too.
    const int descriptorsWhileArmed = openDescriptors();
    std::unique_ptr<ClockAlarm> selfDestroying;
    selfDestroying = clock.wakeEvery(1ms, [&] {
        // Counts before it resets, so the third call is the last and the count stays at 3.
        if (++selfDestroyingRepeats == 3)
            selfDestroying.reset();
    });
    EXPECT_EQ(repeats, 0) << "fired before wakeEvery returned";

    ASSERT_TRUE(processEventsUntil([&] { return repeats >= 5 && !selfDestroying; }));
    EXPECT_EQ(selfDestroyingRepeats, 3);
    EXPECT_EQ(openDescriptors(), descriptorsWhileArmed);

    repeating.reset();
    const int repeatsWhenDisarmed = repeats;
    bool later = false;
    // Ten periods of the disarmed alarm, enough for a stray repeat to show.
    const auto last = clock.wakeAfter(20ms, [&] { later = true; });
    ASSERT_TRUE(processEventsUntil([&] { return later; }));
    EXPECT_EQ(repeats, repeatsWhenDisarmed);
}

// The voice bar's frames and the audio chunks: a call made from another thread while a frequent
// alarm runs on the main thread comes right after that alarm's next tick, not on a turn of its own.
TEST(ClockTest, SystemClockCallsForTheMainThreadWaitForTheNextTickOfAFrequentAlarm)
{
    auto &clock = SystemClock::shared();
    std::vector<std::string> events;
    // The thread is joined before this returns, so calls are handed over in the order they are
    // written here. The name is copied because the call runs later.
    const auto callFromAnotherThread = [&](const std::string &name) {
        std::thread([&] {
            clock.callOnMainThread([&events, name] { events.push_back(name); });
        }).join();
    };

    // Nothing ticks often on the main thread: a call comes on the loop's next turn.
    const auto slow = clock.wakeEvery(1h, [] {});
    // A frequent alarm on another thread must not hold back calls for the main thread, so one is
    // armed on a worker.
    QThread worker;
    QObject onWorker;
    onWorker.moveToThread(&worker);
    worker.start();
    std::unique_ptr<ClockAlarm> workerFrames;
    // Blocks until the worker has run the function, so the alarm is armed before the test goes on
    // and the captured references stay valid.
    QMetaObject::invokeMethod(
        &onWorker, [&] { workerFrames = clock.wakeEvery(10ms, [] {}); },
        Qt::BlockingQueuedConnection);
    callFromAnotherThread("alone");
    processPendingEvents();
    EXPECT_EQ(events, std::vector<std::string> {"alone"});
    // The alarm is destroyed on the thread that armed it, while that thread's event loop still
    // runs.
    QMetaObject::invokeMethod(&onWorker, [&] { workerFrames.reset(); },
        Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();

    events.clear();
    auto frames = clock.wakeEvery(30ms, [&] { events.push_back("tick"); });
    callFromAnotherThread("first");
    callFromAnotherThread("second");
    // The first tick is 30 ms away, so this turn of the loop must leave both calls waiting.
    processPendingEvents();
    EXPECT_TRUE(events.empty()) << "a call came on a turn of its own";
    // Three events are the tick and both calls. The calls follow the first tick, in their own
    // order and before a second one.
    ASSERT_TRUE(processEventsUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<std::string> {"tick", "first", "second"}));

    // A stop that needs them makes them at once.
    events.clear();
    callFromAnotherThread("at once");
    // Runs the waiting call directly, without a turn of the event loop.
    clock.makeWaitingCalls();
    EXPECT_EQ(events, std::vector<std::string> {"at once"});

    // Calls left waiting when the alarm goes come on the next turn.
    events.clear();
    callFromAnotherThread("left");
    // With no tick left to wait for, the call must not be lost or stay held back.
    frames.reset();
    processPendingEvents();
    EXPECT_EQ(events, std::vector<std::string> {"left"});
}

TEST(ClockTest, ManualClockMovesOnlyWhenAdvanced)
{
    ManualClock clock;
    const auto uptime = clock.uptime();
    const auto continuous = clock.continuousTime();
    const auto now = clock.now();
    // A turn of the event loop lets real time pass, which must not move this clock.
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.uptime(), uptime);
    EXPECT_EQ(clock.now(), now);

    // One advance moves all three readings by the same amount.
    clock.advance(1500ms);
    EXPECT_EQ(clock.uptime() - uptime, 1500ms);
    EXPECT_EQ(clock.continuousTime() - continuous, 1500ms);
    EXPECT_EQ(now.msecsTo(clock.now()), 1500);
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
}

TEST(ClockTest, ManualClockFiresDueAlarmsInDeadlineOrderAtTheirDeadlines)
{
    ManualClock clock;
    const auto start = clock.uptime();
    std::vector<std::string> fired;
    std::vector<std::chrono::nanoseconds> firedAt;
    // Returns a wake function that keeps its own copy of the name and notes the time since the
    // start.
    auto record = [&](std::string name) {
        return [&, name] {
            fired.push_back(name);
            firedAt.push_back(clock.uptime() - start);
        };
    };
    // Armed first but due last, so the order of arming alone would give a wrong result. The alarms
    // a and b share a deadline and fire in the order they were set.
    const auto c = clock.wakeAfter(300ms, record("c"));
    const auto a = clock.wakeAfter(100ms, record("a"));
    const auto b = clock.wakeAfter(100ms, record("b"));
    auto dropped = clock.wakeAfter(200ms, record("dropped"));
    dropped.reset();
    EXPECT_EQ(clock.pendingAlarms(), 3u);

    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    // 99 ms and 1 ms make exactly 100 ms: an alarm is due at its deadline, not just after it.
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector<std::string> {"a", "b"}));
    clock.advance(1s);
    EXPECT_EQ(fired, (std::vector<std::string> {"a", "b", "c"}));
    // The second advance runs from 100 to 1100 ms, yet c reads 300 ms, because the clock stands at
    // each alarm's deadline while it fires.
    EXPECT_EQ(firedAt, (std::vector<std::chrono::nanoseconds> {100ms, 100ms, 300ms}));
    EXPECT_EQ(clock.uptime() - start, 1100ms);
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST(ClockTest, ManualClockFiresAlarmsSetWhileAdvancingWithinTheSameAdvance)
{
    ManualClock clock;
    const auto start = clock.uptime();
    std::vector<std::chrono::nanoseconds> polls;
    std::unique_ptr<ClockAlarm> poll;
    // A std::function, because it passes itself on as the next wake function. Assigning to poll
    // destroys the alarm that is just firing.
    std::function<void()> rearm = [&] {
        polls.push_back(clock.uptime() - start);
        poll = clock.wakeAfter(500ms, rearm);
    };
    poll = clock.wakeAfter(500ms, rearm);

    // Covers the deadlines at 500, 1000, 1500 and 2000 ms. Each is set while the clock advances,
    // and the fifth, at 2500 ms, stays pending.
    clock.advance(2200ms);
    EXPECT_EQ(polls, (std::vector<std::chrono::nanoseconds> {500ms, 1000ms, 1500ms, 2000ms}));
    poll.reset();
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST(ClockTest, ManualClockRepeatsAnAlarmEveryPeriodUntilItIsDisarmed)
{
    ManualClock clock;
    const auto start = clock.uptime();
    std::vector<std::chrono::nanoseconds> fired;
    int polls = 0;
    std::unique_ptr<ClockAlarm> poll = clock.wakeEvery(500ms, [&] {
        fired.push_back(clock.uptime() - start);
        if (++polls == 3)
            poll.reset();
    });
    // The marker -1 ns cannot be mistaken for a time since the start, and shows where the single
    // alarm falls among the repeats.
    const auto other = clock.wakeAfter(700ms, [&] { fired.push_back(-1ns); });

    clock.advance(1200ms);
    EXPECT_EQ(fired, (std::vector<std::chrono::nanoseconds> {500ms, -1ns, 1000ms}));
    // The single alarm is used up; the repeating one counts as one pending alarm, however often it
    // has fired.
    EXPECT_EQ(clock.pendingAlarms(), 1u);
    // The third call comes at 1500 ms and disarms the alarm, so the rest of the five seconds adds
    // nothing.
    clock.advance(5s);
    EXPECT_EQ(fired, (std::vector<std::chrono::nanoseconds> {500ms, -1ns, 1000ms, 1500ms}));
    EXPECT_EQ(poll, nullptr);
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

} // namespace
