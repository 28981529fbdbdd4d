/*
 * Checks the life of a task started through a handle: when its body first runs, how a cancel
 * reaches it, and what happens when the handle is destroyed, replaced, moved or detached. A body
 * does not run inside start but on the next turn of the event loop, so the tests alternate
 * processEvents with steps of a manual clock. Cancelling only stops the token; the body has to
 * wake from its sleep and look at it. Results go to shared probes or logs that stay readable after
 * the handle is gone.
 */
#include "Support/TaskHandle.h"
#include "Fakes/ManualClock.h"
#include "Support/Sleep.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stop_token>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What a task did, kept outside the task so that tests can look after the handle is gone.
struct Probe
{
    QStringList log;
    std::optional<SleepOutcome> outcome;
    // Set right after the sleep and before the token is checked, so a cancelled task that was
    // resumed can be told from one left hanging.
    bool returned = false;
};

// A task of the usual shape: sleep, check the token, act.
TaskHandle startSleeper(
    Clock &clock, std::chrono::nanoseconds duration, std::shared_ptr<Probe> probe)
{
    // The probe is captured as a shared pointer, so it lives as long as either the test or the
    // body needs it. The clock is captured by reference and must outlive the task.
    return TaskHandle::start([&clock, duration, probe](std::stop_token token) -> QCoro::Task<> {
        probe->log << u"started"_s;
        probe->outcome = co_await sleep(clock, duration, token);
        probe->returned = true;
        if (token.stop_requested())
            co_return;
        probe->log << u"acted"_s;
    });
}

class TaskHandleTest : public testing::Test
{
protected:
    // Lets every task a test cancelled run to its end, so that none outlives the test.
    void TearDown() override { QCoreApplication::processEvents(); }

    // A member of the fixture, so it still exists while TearDown lets cancelled tasks finish;
    // their sleeps refer to it.
    ManualClock clock;
};

TEST_F(TaskHandleTest, BodyStartsOnTheNextTurnNotInsideStart)
{
    auto probe = std::make_shared<Probe>();
    auto task = startSleeper(clock, 1s, probe);
    EXPECT_TRUE(probe->log.isEmpty());
    EXPECT_FALSE(task.isFinished());
    QCoreApplication::processEvents();
    EXPECT_EQ(probe->log, QStringList {u"started"_s});

    // The deadline resumes the body inside this call, so the checks below need no turn of the
    // loop.
    clock.advance(1s);
    EXPECT_EQ(probe->outcome, SleepOutcome::elapsed);
    EXPECT_EQ(probe->log, (QStringList {u"started"_s, u"acted"_s}));
    EXPECT_TRUE(task.isFinished());
    EXPECT_FALSE(task.isCancelled());
}

TEST_F(TaskHandleTest, HandlesCarryDistinctIdsAndAnEmptyHandleIsInert)
{
    auto probe = std::make_shared<Probe>();
    const auto id = QUuid::createUuid();
    auto first = startSleeper(clock, 1s, probe);
    // This body ends without sleeping. The id passed in must come back unchanged, while the first
    // task gets a fresh one that is not null.
    auto second = TaskHandle::start([](std::stop_token) -> QCoro::Task<> { co_return; }, id);
    EXPECT_FALSE(first.id().isNull());
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(second.id(), id);

    // A default handle has a null id and counts as finished. Cancelling it does nothing, so it
    // does not read as cancelled afterwards.
    TaskHandle empty;
    EXPECT_TRUE(empty.id().isNull());
    EXPECT_TRUE(empty.isFinished());
    EXPECT_FALSE(empty.isCancelled());
    empty.cancel();
    EXPECT_FALSE(empty.isCancelled());
}

TEST_F(TaskHandleTest, CancelEndsTheTaskAtItsNextCheck)
{
    struct Case
    {
        const char *name;
        bool cancelBeforeFirstTurn;
    };
    // In the second case a single turn does all the work: the body starts, logs, and its sleep
    // ends at once on the stopped token. That is why "started" is in the log in both cases.
    const Case cases[] = {
        {"cancelled while sleeping", false},
        {"cancelled before its first turn: runs, and finds its token stopped", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<Probe>();
        auto task = startSleeper(clock, 1h, probe);
        if (!c.cancelBeforeFirstTurn)
            QCoreApplication::processEvents();
        task.cancel();
        // The second call shows that cancelling twice is the same as cancelling once.
        task.cancel();
        EXPECT_TRUE(task.isCancelled());
        QCoreApplication::processEvents();
        EXPECT_EQ(probe->outcome, SleepOutcome::cancelled);
        EXPECT_TRUE(probe->returned);
        EXPECT_EQ(probe->log, QStringList {u"started"_s});
        EXPECT_TRUE(task.isFinished());
        EXPECT_EQ(clock.pendingAlarms(), 0u);
    }
}

// A cancel that comes after the end must not rewrite the result: the outcome stays elapsed and the
// log gains no entry.
TEST_F(TaskHandleTest, CancellingAFinishedTaskIsHarmless)
{
    auto probe = std::make_shared<Probe>();
    auto task = startSleeper(clock, 1s, probe);
    QCoreApplication::processEvents();
    clock.advance(1s);
    ASSERT_TRUE(task.isFinished());
    task.cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(probe->outcome, SleepOutcome::elapsed);
    EXPECT_EQ(probe->log, (QStringList {u"started"_s, u"acted"_s}));
}

TEST_F(TaskHandleTest, DestroyingOrReplacingAHandleCancelsItsTask)
{
    auto destroyed = std::make_shared<Probe>();
    auto replaced = std::make_shared<Probe>();
    auto replacement = std::make_shared<Probe>();
    {
        // Leaving this scope destroys the handle while its task sleeps for an hour, which requests
        // the stop.
        auto task = startSleeper(clock, 1h, destroyed);
        QCoreApplication::processEvents();
    }
    auto task = startSleeper(clock, 1h, replaced);
    QCoreApplication::processEvents();
    // Assigning over the handle cancels the old task, and the new one must be untouched by it. The
    // next turn both delivers the pending stops and starts the replacement.
    task = startSleeper(clock, 1s, replacement);
    QCoreApplication::processEvents();

    EXPECT_EQ(destroyed->outcome, SleepOutcome::cancelled);
    EXPECT_EQ(replaced->outcome, SleepOutcome::cancelled);
    EXPECT_EQ(destroyed->log, QStringList {u"started"_s});
    EXPECT_EQ(replaced->log, QStringList {u"started"_s});
    EXPECT_FALSE(task.isCancelled());
    clock.advance(1s);
    EXPECT_EQ(replacement->log, (QStringList {u"started"_s, u"acted"_s}));

    // Moving hands the task over. The source then reads as an empty handle with a null id, and the
    // destination reports the finished task.
    TaskHandle moved = std::move(task);
    EXPECT_TRUE(task.id().isNull());
    EXPECT_TRUE(moved.isFinished());
}

TEST_F(TaskHandleTest, ADetachedTaskRunsOnWithoutItsHandle)
{
    auto probe = std::make_shared<Probe>();
    {
        auto task = startSleeper(clock, 1s, probe);
        // After this the handle no longer owns the task, so leaving the scope does not cancel it,
        // and the body still starts on the next turn.
        task.detach();
        EXPECT_TRUE(task.id().isNull());
    }
    QCoreApplication::processEvents();
    clock.advance(1s);
    EXPECT_EQ(probe->log, (QStringList {u"started"_s, u"acted"_s}));
}

TEST_F(TaskHandleTest, AStagedTaskStopsAtTheFirstCheckAfterCancellation)
{
    auto log = std::make_shared<QStringList>();
    auto task = TaskHandle::start([this, log](std::stop_token token) -> QCoro::Task<> {
        const QStringList stages {u"permissions"_s, u"keychain"_s, u"target"_s};
        for (const QString &stage : stages) {
            // The result of the sleep is ignored on purpose here, since the token check below
            // covers a stop during the sleep.
            co_await sleep(clock, 100ms, token);
            if (token.stop_requested())
                co_return;
            *log << stage;
        }
    });
    QCoreApplication::processEvents();
    // At 150ms the first 100ms sleep is over and the second is still running, so just one stage is
    // logged.
    clock.advance(150ms);
    EXPECT_EQ(*log, QStringList {u"permissions"_s});
    task.cancel();
    QCoreApplication::processEvents();
    // Without the cancel, this second would be enough time for the next stage to be logged.
    clock.advance(1s);
    EXPECT_EQ(*log, QStringList {u"permissions"_s});
    EXPECT_TRUE(task.isFinished());
}

class Target : public QObject
{
public:
    void touch(QStringList &log) { log << u"touched"_s; }
};

TEST_F(TaskHandleTest, ATaskBoundToAnObjectEndsSilentlyOnceTheObjectIsGone)
{
    enum class Event { none, destroyBeforeFirstTurn, destroyWhileSleeping, cancelWhileSleeping };
    struct Case
    {
        const char *name;
        Event event;
        QStringList expected;
    };
    // In both "stopped" cases the body does resume once after its sleep, but only to see that its
    // target is no longer usable. Destroyed before the first turn, the body never runs and the log
    // stays empty.
    const Case cases[] = {
        {"object alive: acts after the sleep", Event::none, {u"started"_s, u"touched"_s}},
        {"object destroyed before the first turn: never starts", Event::destroyBeforeFirstTurn, {}},
        {"object destroyed while sleeping: nothing runs after", Event::destroyWhileSleeping,
            {u"started"_s, u"stopped"_s}},
        {"cancelled while sleeping: nothing runs after", Event::cancelWhileSleeping,
            {u"started"_s, u"stopped"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_unique<Target>();
        auto log = std::make_shared<QStringList>();
        auto task = TaskHandle::start(
            target.get(), [this, log](TaskTarget<Target> self) -> QCoro::Task<> {
                *log << u"started"_s;
                co_await sleep(clock, 1s, self.stopToken());
                // This is false for a cancelled task too, not only for a destroyed object: in the
                // last case the target is still alive and the body still logs "stopped". One check
                // thus covers both before the object is used.
                if (!self) {
                    *log << u"stopped"_s;
                    co_return;
                }
                self->touch(*log);
            });
        if (c.event == Event::destroyBeforeFirstTurn)
            target.reset();
        QCoreApplication::processEvents();
        if (c.event == Event::destroyWhileSleeping)
            target.reset();
        if (c.event == Event::cancelWhileSleeping)
            task.cancel();
        QCoreApplication::processEvents();
        // Moves past the 1s deadline, so a body that had wrongly stayed asleep would act now and
        // show up in the log.
        clock.advance(2s);
        QCoreApplication::processEvents();
        EXPECT_EQ(*log, c.expected);
        EXPECT_TRUE(task.isFinished());
    }
}

} // namespace
