/*
 * Tests `HotKeyMonitor` and its worker thread with a fake keyboard and a hand-driven clock, so
 * that order and timestamps are exact. Events sent through the fake are routed on the worker's
 * side and posted to the main thread, where the monitor's signals become strings that
 * `delivered()` collects. The tests cover refused starts, the hold-back timer, shortcut updates,
 * lost permission, and events still under way when the monitor stops. The last test uses the real
 * X tap without a usable display.
 */
#include "Dictation/HotKeys/HotKeyMonitor.h"
#include "Platform/Linux/XInputKeyboardTap.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeKeyboardEventTap.h"
#include "Fakes/HotKeyEvents.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>
#include <thread>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace Quillo::TestHotKeys;

namespace {

using M = ShortcutModifiers;

const HotKeyEvent fnKeyDown = flags(fnKey, M::function);
const HotKeyEvent fnKeyUp = flags(fnKey, {});

class HotKeyMonitorTest : public testing::Test
{
protected:
    HotKeyMonitorTest() { makeMonitor(); }

    // Waits far beyond any real delay: a wait that should never happen shows as a hang (ended by
    // the fake keyboard's limit) rather than as a slow pass.
    void makeMonitor(HotKeyEventTapWorker::Waits waits = {10min, 10min, 10min})
    {
        // The permission check goes through the fixture so that a test can pause it on the event
        // thread.
        monitor = std::make_unique<HotKeyMonitor>(
            keyboard.tapFactory(), [this] { return allowed.load(); },
            [this] { return checkAuthorization(); }, false, clock, waits);
        HotKeyMonitor *target = monitor.get();
        // The timestamp is part of the string, so a comparison checks the time as well as the
        // order. Numbers print without trailing zeros: 1000, then 1000.3.
        QObject::connect(target, &HotKeyMonitoring::provisionalShortcutBegan, target,
            [this](double timestamp) { received << u"began@%1"_s.arg(timestamp); });
        QObject::connect(target, &HotKeyMonitoring::provisionalShortcutCancelled, target,
            [this] { received << u"cancelled"_s; });
        QObject::connect(target, &HotKeyMonitoring::shortcutPressed, target,
            [this](ShortcutAction action, double timestamp) {
                received << u"pressed %1@%2"_s.arg(rawValue(action)).arg(timestamp);
            });
        QObject::connect(target, &HotKeyMonitoring::shortcutReleased, target,
            [this](ShortcutAction action, double timestamp) {
                received << u"released %1@%2"_s.arg(rawValue(action)).arg(timestamp);
            });
        QObject::connect(
            target, &HotKeyMonitoring::cancelPressed, target, [this] { received << u"cancel"_s; });
        // Done here so that a monitor rebuilt inside a test starts with the default shortcuts as
        // well.
        monitor->updateShortcuts(ActionShortcuts::defaults());
    }

    // Runs the deliveries the worker has posted so far (each `send` returns after its post).
    QStringList delivered()
    {
        processPendingEvents();
        // Empties the list as it returns it, so each call yields just what arrived since the last
        // one.
        return std::exchange(received, {});
    }

    bool checkAuthorization()
    {
        // A check on the main thread goes straight through, since that thread has to stay free to
        // run the test. `exchange` clears the flag, so a single check is held back.
        if (std::this_thread::get_id() != mainThread && holdNextEventCheck.exchange(false)) {
            // Tells the test that an event is now inside its check, then waits until the test lets
            // it go on.
            eventCheckReached.release();
            (void)eventCheckMayGo.try_acquire_for(10min);
        }
        return authorized.load();
    }

    ManualClock clock;
    FakeKeyboardEventTap keyboard;
    // Atomic because the test changes these while the event thread may be reading them.
    std::atomic<bool> allowed = true;
    std::atomic<bool> authorized = true;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Set: the event thread's next authorization check waits for `eventCheckMayGo`.
    std::atomic<bool> holdNextEventCheck = false;
    // Both semaphores start at zero, so an acquire waits until the other side has released.
    std::binary_semaphore eventCheckReached {0};
    std::binary_semaphore eventCheckMayGo {0};
    // Declared after the flags and semaphores that its permission callbacks use, so it is
    // destroyed before them.
    std::unique_ptr<HotKeyMonitor> monitor;
    QStringList received;
};

TEST_F(HotKeyMonitorTest, EnablingTwiceKeepsTheSameWorker)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    // Kept so that the worker can still be asked whether it runs after the monitor has let go of
    // it.
    const auto worker = monitor->worker();
    ASSERT_TRUE(worker);

    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_EQ(monitor->worker(), worker);
    EXPECT_EQ(keyboard.tapsMade(), 1);
    EXPECT_TRUE(keyboard.isListening());

    EXPECT_FALSE(monitor->setEnabled(false));
    EXPECT_FALSE(monitor->worker());
    EXPECT_FALSE(keyboard.isListening());
    EXPECT_FALSE(worker->isRunning());
}

TEST_F(HotKeyMonitorTest, RunsOnAThreadOfItsOwnName)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    QStringList names;
    // Linux lists each thread of the process as a directory here, with its name in a file called
    // comm.
    for (const QString &task :
        QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        // A thread may end between the listing and the read, in which case its file does not open
        // and it is passed over.
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    // The kernel keeps the first 15 bytes of a thread's name.
    EXPECT_TRUE(names.contains(QString::fromLatin1(HotKeyEventTapWorker::threadName).left(15)))
        << names.join(u' ').toStdString();
}

TEST_F(HotKeyMonitorTest, RefusesWhenNotAllowedOrNotAuthorizedOrWithoutATap)
{
    struct Case
    {
        const char *label;
        bool allowed;
        bool authorized;
        bool installFails;
    };
    const Case cases[] = {
        {"environment turns shortcuts off", false, true, false},
        {"no permission", true, false, false},
        {"no tap on this desktop", true, true, true},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        allowed = testCase.allowed;
        authorized = testCase.authorized;
        keyboard.setInstallFails(testCase.installFails);
        // Counted anew for each case. The first two must be refused before a tap is even made. In
        // the third a tap may be made and then fail to install, so its count is not checked.
        const int tapsBefore = keyboard.tapsMade();

        EXPECT_FALSE(monitor->setEnabled(true));
        // A restart has to meet the same conditions as a first start.
        EXPECT_FALSE(monitor->restart());
        EXPECT_FALSE(monitor->worker());
        EXPECT_FALSE(keyboard.isListening());
        if (!testCase.installFails) {
            EXPECT_EQ(keyboard.tapsMade(), tapsBefore);
        }
    }

    // The same monitor must start once the conditions are met: an earlier refusal leaves nothing
    // behind that blocks it.
    allowed = true;
    authorized = true;
    keyboard.setInstallFails(false);
    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_TRUE(keyboard.isListening());
}

TEST_F(HotKeyMonitorTest, WithoutAStartWaitEnablingReturnsWhileTheTapComesUpOnItsThread)
{
    // Destroys the first monitor before the second is built. The assignment in `makeMonitor` alone
    // would do it the other way round.
    monitor.reset();
    makeMonitor({.start = std::nullopt, .stop = 10min, .shortcutUpdate = 10min});
    // Keeps the tap from coming up, which shows that enabling returned without waiting for it.
    keyboard.holdInstall(true);
    ASSERT_TRUE(monitor->setEnabled(true));
    EXPECT_FALSE(keyboard.isListening());
    // The permission poll keeps the worker that is coming up.
    const auto worker = monitor->worker();
    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_EQ(monitor->worker(), worker);
    EXPECT_EQ(keyboard.tapsMade(), 1);

    keyboard.holdInstall(false);
    ASSERT_TRUE(processEventsUntil([&] { return keyboard.isListening(); }));
    EXPECT_EQ(keyboard.send(fnKeyDown), true);
    EXPECT_EQ(delivered(), QStringList {u"began@1000"_s});
    EXPECT_TRUE(worker->isRunning());

    // A tap that cannot listen ends its worker; the next enabling builds a new one.
    EXPECT_FALSE(monitor->setEnabled(false));
    keyboard.setInstallFails(true);
    // True although the tap is going to fail: without a start wait the outcome is not known yet.
    // The failure shows later, when the worker stops running.
    ASSERT_TRUE(monitor->setEnabled(true));
    const auto failing = monitor->worker();
    ASSERT_TRUE(processEventsUntil([&] { return !failing->isRunning(); }));
    EXPECT_FALSE(keyboard.isListening());
    keyboard.setInstallFails(false);
    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_NE(monitor->worker(), failing);
    // One tap for the first worker, one for the failing worker and one for its replacement.
    EXPECT_EQ(keyboard.tapsMade(), 3);
    ASSERT_TRUE(processEventsUntil([&] { return keyboard.isListening(); }));
}

TEST_F(HotKeyMonitorTest, DeliversTapsAndHoldsOfFnInOrderWithTheirTimestamps)
{
    ASSERT_TRUE(monitor->setEnabled(true));

    // With Fn + Left Shift assigned too, Fn alone is held back and swallowed.
    EXPECT_EQ(keyboard.send(fnKeyDown), true);
    EXPECT_EQ(delivered(), QStringList {u"began@1000"_s});
    clock.advance(300ms);
    // The tap lasted 300 ms, less than the half-second hold-back. The release therefore brings
    // both events: a press stamped 1000, when Fn went down, and a release stamped 1000.3.
    keyboard.send(fnKeyUp);
    EXPECT_EQ(
        delivered(), (QStringList {u"pressed dictation@1000"_s, u"released dictation@1000.3"_s}));

    // Held: the pending timer promotes the press half a second after Fn went down.
    clock.advance(700ms);
    keyboard.send(fnKeyDown);
    clock.advance(400ms);
    // Moving the manual clock wakes nobody, so the worker is woken to look at the time. It is
    // 1001.4, only 0.4 after the press, so nothing is promoted yet.
    keyboard.wakeWorker();
    EXPECT_EQ(delivered(), QStringList {u"began@1001"_s});
    clock.advance(100ms);
    // At 1001.5 the half second is up. The press is still stamped 1001, when Fn went down.
    keyboard.wakeWorker();
    EXPECT_EQ(delivered(), QStringList {u"pressed dictation@1001"_s});
    clock.advance(1s);
    keyboard.send(fnKeyUp);
    EXPECT_EQ(delivered(), QStringList {u"released dictation@1002.5"_s});

    // Fn, then Left Shift: translation; then Escape cancels and always passes.
    keyboard.send(fnKeyDown);
    EXPECT_EQ(keyboard.send(flags(leftShiftKey, M::function | M::shift | M::leftShift)), true);
    // Letting go of Shift releases translation, so the Fn release after it adds no event. The
    // clock stands still here, hence the same 1002.5 throughout.
    keyboard.send(flags(leftShiftKey, M::function));
    keyboard.send(fnKeyUp);
    EXPECT_EQ(keyboard.send(keyDown(HotKeyEvent::escapeKeyCode, {})), false);
    EXPECT_EQ(delivered(),
        (QStringList {u"began@1002.5"_s, u"pressed translation@1002.5"_s,
            u"released translation@1002.5"_s, u"cancel"_s}));
}

TEST_F(HotKeyMonitorTest, SwallowsOnlyTheKeysOfAFiredShortcut)
{
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    // Replaces the default Fn shortcut, so dictation now has a key shortcut alone.
    shortcuts.dictation = {controlOptionD};
    monitor->updateShortcuts(shortcuts);
    ASSERT_TRUE(monitor->setEnabled(true));
    // Only key shortcuts can be swallowed on their key press.
    EXPECT_EQ(keyboard.swallowableShortcuts(), QList<GlobalShortcut> {controlOptionD});

    // Control is held, but A belongs to no shortcut, so both its press and its release go on to
    // the application.
    EXPECT_EQ(keyboard.send(keyDown(aKey, M::control)), false);
    EXPECT_EQ(keyboard.send(keyUp(aKey, M::control)), false);
    EXPECT_EQ(keyboard.send(keyDown(dKey, M::control | M::option)), true);
    // The release is swallowed along with the press, or the application would see a key go up that
    // never went down.
    EXPECT_EQ(keyboard.send(keyUp(dKey, M::control | M::option)), true);
    EXPECT_EQ(
        delivered(), (QStringList {u"pressed dictation@1000"_s, u"released dictation@1000"_s}));
}

TEST_F(HotKeyMonitorTest, ShortcutUpdateWhileFnIsPendingDropsTheQueuedBatch)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    // `delivered()` is deliberately not called here, so the batch is still waiting when the
    // shortcuts change.
    keyboard.send(fnKeyDown);

    // The provisional start is still on its way to the main thread when the update lands.
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.translation = {controlOptionD};
    const auto worker = monitor->worker();
    monitor->updateShortcuts(shortcuts);
    // A running worker takes the new shortcuts in place and is not replaced.
    EXPECT_EQ(monitor->worker(), worker);
    EXPECT_EQ(keyboard.swallowableShortcuts(), QList<GlobalShortcut> {controlOptionD});

    // The router forgot the press: no promotion, and its release means nothing.
    clock.advance(600ms);
    // 0.6 after the press is past the half second, so a press that was still remembered would be
    // promoted now.
    keyboard.wakeWorker();
    keyboard.send(fnKeyUp);
    // Also the first time the queue runs since Fn went down, so an empty list shows that the old
    // "began" was dropped too.
    EXPECT_EQ(delivered(), QStringList());

    // Fn is now the only shortcut using Fn: it fires at once.
    keyboard.send(fnKeyDown);
    EXPECT_EQ(delivered(), QStringList {u"pressed dictation@1000.6"_s});
}

TEST_F(HotKeyMonitorTest, UpdateWithoutAWorkerIsUsedByTheNextOne)
{
    ActionShortcuts shortcuts = ActionShortcuts::defaults();
    shortcuts.translation = {controlOptionD};
    // Stores the shortcuts without starting anything, so no tap has been made yet.
    monitor->updateShortcuts(shortcuts);
    EXPECT_EQ(keyboard.tapsMade(), 0);

    ASSERT_TRUE(monitor->setEnabled(true));
    EXPECT_EQ(keyboard.swallowableShortcuts(), QList<GlobalShortcut> {controlOptionD});
}

TEST_F(HotKeyMonitorTest, DisabledTapStopsTheWorkerAndTheNextEnableBuildsANewOne)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    const auto first = monitor->worker();
    // Leaves a provisional press queued, which must not be delivered once the tap is gone.
    keyboard.send(fnKeyDown);

    // Stopping happens on the event thread, which must not wait for itself.
    keyboard.disableTap();
    EXPECT_FALSE(keyboard.isListening());
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(delivered(), QStringList());

    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_NE(monitor->worker(), first);
    EXPECT_EQ(keyboard.tapsMade(), 2);
    keyboard.send(fnKeyDown);
    // A fresh "began" shows that the new worker knows nothing of the press left over from the
    // first.
    EXPECT_EQ(delivered(), QStringList {u"began@1000"_s});
}

TEST_F(HotKeyMonitorTest, PermissionLostWhileRunningLetsTheEventPassAndStopsTheWorker)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    const auto first = monitor->worker();

    // Withdrawn after a successful start, so the worker has to notice it when the next event comes
    // in.
    authorized = false;
    // False means the key goes on to the application. With permission this Fn press would have
    // been swallowed.
    EXPECT_EQ(keyboard.send(fnKeyDown), false);
    EXPECT_FALSE(keyboard.isListening());
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(delivered(), QStringList());
    EXPECT_FALSE(monitor->setEnabled(true));

    authorized = true;
    EXPECT_TRUE(monitor->setEnabled(true));
    EXPECT_NE(monitor->worker(), first);
}

TEST_F(HotKeyMonitorTest, BatchesStillQueuedAreDroppedAfterDisablingOrDestroyingTheMonitor)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    // Its batch is posted but not run, so the monitor is switched off with a delivery still
    // waiting.
    keyboard.send(fnKeyDown);
    monitor->setEnabled(false);
    EXPECT_EQ(delivered(), QStringList());

    ASSERT_TRUE(monitor->setEnabled(true));
    keyboard.send(fnKeyDown);
    // This time the monitor itself is gone when the queue runs, so the waiting delivery must come
    // to nothing without it.
    monitor.reset();
    EXPECT_EQ(delivered(), QStringList());
}

TEST_F(HotKeyMonitorTest, AnEventRoutedWhileTheWorkerStopsIsNeverDelivered)
{
    ASSERT_TRUE(monitor->setEnabled(true));
    const auto worker = monitor->worker();
    // Set before the typist starts, so that it is the typist's event that gets held.
    holdNextEventCheck = true;
    // `send` returns only when the event has been handled, and this one is held, so it needs a
    // thread of its own.
    std::jthread typist([this] { keyboard.send(fnKeyDown); });
    ASSERT_TRUE(eventCheckReached.try_acquire_for(10min));

    // The event goes on being routed only once the stop is under way.
    std::jthread releaser([&] {
        // The main thread is busy in `setEnabled(false)` below and cannot release the event
        // itself. Waiting for `isRunning` to turn false makes sure that the stop comes first and
        // the routing second.
        while (worker->isRunning())
            std::this_thread::yield();
        eventCheckMayGo.release();
    });
    EXPECT_FALSE(monitor->setEnabled(false));
    // With both threads finished, the event has been handled completely. Anything it posted would
    // show in the check that follows.
    releaser.join();
    typist.join();
    EXPECT_EQ(delivered(), QStringList());
}

// A pure Wayland session, or a display that cannot be opened: no tap, and nothing crashes.
TEST(HotKeyMonitorWithoutDisplayTest, ReportsItselfUnavailable)
{
    for (const QByteArray &display : {QByteArray(), QByteArray(":987")}) {
        SCOPED_TRACE(display.constData());
        HotKeyMonitor monitor([display] { return std::make_unique<XInputKeyboardTap>(display); },
            [] { return true; }, [] { return true; }, false);
        monitor.updateShortcuts(ActionShortcuts::defaults());
        // Both checks answer yes, so the refusal has to come from the tap.
        EXPECT_FALSE(monitor.setEnabled(true));
        EXPECT_FALSE(monitor.worker());
    }
}

} // namespace
