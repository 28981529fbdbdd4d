/*
 * Listens to a keyboard tap on a thread of its own, routes key events into shortcut actions and
 * queues these to the thread that created the worker. The event thread installs the tap, then
 * loops: it takes a pending shortcut update, waits for events and fires a due timer. Other threads
 * leave requests under `lifecycleLock`, wake the tap and wait on semaphores for a limited time.
 * `deliveryGeneration` lets a stop or reset invalidate batches that are already queued. A worker
 * runs once: after a stop or the end of its thread, `start` refuses.
 */
#include "Dictation/HotKeys/HotKeyEventTapWorker.h"

#include <QMetaObject>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Quillo {

namespace {

double seconds(std::chrono::nanoseconds uptime)
{
    return std::chrono::duration<double>(uptime).count();
}

// The shortcuts that end in a key press; only those can be swallowed when they fire.
QList<GlobalShortcut> keyShortcuts(const ShortcutRouter &router)
{
    QList<GlobalShortcut> shortcuts;
    for (const auto &[action, shortcut] :
        router.shortcuts().assignments(router.askAnythingEnabled())) {
        if (shortcut.keyCode && !shortcuts.contains(shortcut))
            shortcuts.append(shortcut);
    }
    return shortcuts;
}

void nameCurrentThread()
{
    // Linux allows a thread name 15 characters and a terminator; pthread_setname_np rejects a
    // longer one instead of shortening it.
    const std::string name(HotKeyEventTapWorker::threadName);
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace

// The worker must live in a shared_ptr: `start` uses shared_from_this and `deliver` uses
// weak_from_this.
std::shared_ptr<HotKeyEventTapWorker> HotKeyEventTapWorker::make(Configuration configuration)
{
    return std::shared_ptr<HotKeyEventTapWorker>(
        new HotKeyEventTapWorker(std::move(configuration)));
}

HotKeyEventTapWorker::HotKeyEventTapWorker(Configuration configuration)
    : tap(std::move(configuration.tap))
    , askAnythingEnabled(configuration.askAnythingEnabled)
    , authorizationCheck(std::move(configuration.authorizationCheck))
    , onActions(std::move(configuration.onActions))
    // The last owner may let go on the event thread: the object is deleted on its own thread.
    , deliveryContext(new QObject, [](QObject *context) { context->deleteLater(); })
    , clock(configuration.clock ? *configuration.clock : SystemClock::shared())
    , waits(configuration.waits)
    , router(std::move(configuration.shortcuts), configuration.askAnythingEnabled)
{ }

HotKeyEventTapWorker::~HotKeyEventTapWorker()
{
    // The event thread holds its worker until its very end, so joining here never waits long;
    // when that last hold is what destroys the worker, the destructor runs on the thread itself.
    if (eventThread.joinable()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable would
        // terminate the program.
        if (eventThread.get_id() == std::this_thread::get_id())
            eventThread.detach();
        else
            eventThread.join();
    }
}

bool HotKeyEventTapWorker::start()
{
    // A refusal here does not use up the worker: `start` may be called again once authorization is
    // given.
    if (!tap || !authorizationCheck())
        return false;
    {
        const std::lock_guard lock(lifecycleLock);
        if (stopping || threadStarted || didFinish)
            return false;
        threadStarted = true;
        // Started under the lock, so `stop` cannot see `threadStarted` without the thread's ID.
        eventThread = std::thread([self = shared_from_this()] { self->run(); });
        eventThreadID = eventThread.get_id();
    }
    // Without a start limit, true means the thread was launched, not that the tap is installed.
    if (!waits.start)
        return true;
    if (!ready.try_acquire_for(*waits.start)) {
        stop();
        return false;
    }
    // `finish` releases `ready` as well when listening failed, so the wake alone does not prove
    // success.
    return isRunning();
}

void HotKeyEventTapWorker::stop()
{
    bool waitForThread = false;
    {
        const std::lock_guard lock(lifecycleLock);
        stopping = true;
        // On the event thread, as when authorization is lost, waiting would hold up the very
        // thread that has to signal `stopped`.
        waitForThread = threadStarted && !didFinish && eventThreadID != std::this_thread::get_id();
    }
    // After `stopping`: an event thread that reads the new generation also sees the stop.
    ++deliveryGeneration;
    if (tap)
        tap->wake();
    // The wait is bounded and its result dropped, so the event thread may still be winding down
    // when this returns.
    if (waitForThread)
        (void)stopped.try_acquire_for(waits.stop);
}

bool HotKeyEventTapWorker::updateShortcuts(const ActionShortcuts &shortcuts)
{
    // Shared with the event thread, which can still complete the update safely after this caller
    // has timed out and returned.
    const auto update = std::make_shared<ShortcutUpdate>();
    update->shortcuts = shortcuts;
    {
        const std::lock_guard lock(lifecycleLock);
        if (stopping || didFinish || !threadStarted)
            return false;
        pendingUpdate = update;
    }
    tap->wake();
    if (!update->done.try_acquire_for(waits.shortcutUpdate)) {
        stop();
        return false;
    }
    // False when the thread ended before applying the update: `finish` releases `done` without
    // setting `applied`.
    return update->applied;
}

bool HotKeyEventTapWorker::isRunning() const
{
    const std::lock_guard lock(lifecycleLock);
    return (tapInstalled || (threadStarted && !waits.start)) && !stopping && !didFinish;
}

void HotKeyEventTapWorker::run()
{
    nameCurrentThread();
    if (listen()) {
        while (true) {
            std::shared_ptr<ShortcutUpdate> update;
            {
                const std::lock_guard lock(lifecycleLock);
                if (stopping)
                    break;
                // Taking the update out under the lock ensures it is applied once and leaves room
                // for the next.
                update = std::exchange(pendingUpdate, nullptr);
            }
            if (update)
                applyShortcutUpdate(update);
            // The timeout is computed after the update, because applying one clears the pending
            // deadline.
            tap->waitForEvents(pendingTimeout(), *this);
            firePendingTimerIfDue();
        }
        pendingDeadline.reset();
        tap->uninstall();
        router.reset();
    }
    finish();
}

bool HotKeyEventTapWorker::listen()
{
    if (stopping || !authorizationCheck())
        return false;
    if (!tap->install()) {
        tap->uninstall();
        return false;
    }
    tap->setSwallowableShortcuts(keyShortcuts(router));
    bool stoppedMeanwhile = false;
    {
        // A stop may arrive while the tap is being installed. Reading `stopping` and setting
        // `tapInstalled` under one lock keeps `isRunning` from reporting a tap that is about to be
        // removed.
        const std::lock_guard lock(lifecycleLock);
        stoppedMeanwhile = stopping;
        tapInstalled = !stoppedMeanwhile;
    }
    if (stoppedMeanwhile) {
        tap->uninstall();
        return false;
    }
    readySignalled = true;
    ready.release();
    return true;
}

void HotKeyEventTapWorker::finish()
{
    // A start still waiting learns at once that there is no tap.
    if (!readySignalled)
        ready.release();
    std::shared_ptr<ShortcutUpdate> abandoned;
    {
        // Marking the end and taking the last update form one step: a later `updateShortcuts` sees
        // `didFinish` and refuses instead of waiting for a thread that is gone.
        const std::lock_guard lock(lifecycleLock);
        tapInstalled = false;
        didFinish = true;
        abandoned = std::exchange(pendingUpdate, nullptr);
    }
    if (abandoned)
        abandoned->done.release();
    stopped.release();
}

void HotKeyEventTapWorker::applyShortcutUpdate(const std::shared_ptr<ShortcutUpdate> &update)
{
    // Resetting first drops queued batches and any pending press that came from the old shortcuts.
    resetRouting();
    router = ShortcutRouter(update->shortcuts, askAnythingEnabled);
    tap->setSwallowableShortcuts(keyShortcuts(router));
    update->applied = true;
    // Released last, so the waiting caller sees `applied` set and the tap already using the new
    // shortcuts.
    update->done.release();
}

// Returns whether the router consumes the event; while stopping or without authorization, it is
// not consumed.
bool HotKeyEventTapWorker::handleKeyEvent(const HotKeyEvent &event)
{
    if (stopping)
        return false;
    if (!authorizationCheck()) {
        handleTapDisabled();
        return false;
    }
    // Read before routing: a stop or reset from now on makes this event's batch stale; a stop
    // that came before the read is caught by the check after it.
    const quint64 generation = deliveryGeneration;
    if (stopping)
        return false;
    QList<RoutedShortcutEvent> batch = router.route(event, seconds(clock.uptime()));
    schedulePendingTimer();
    deliver(std::move(batch), generation);
    return router.consumesEvent();
}

void HotKeyEventTapWorker::handleTapDisabled()
{
    resetRouting();
    // Reached on the event thread, this stop does not wait; the loop ends at its next check of
    // `stopping`.
    stop();
}

void HotKeyEventTapWorker::resetRouting()
{
    ++deliveryGeneration;
    pendingDeadline.reset();
    router.reset();
}

void HotKeyEventTapWorker::schedulePendingTimer()
{
    pendingDeadline.reset();
    if (const auto &pending = router.pending()) {
        const double due = pending->timestamp + ShortcutRouter::pendingDelay;
        // Rounded up to whole nanoseconds so the timer is not due early: 2.5 s becomes
        // 2,500,000,000 ns, and any fraction beyond that adds one.
        pendingDeadline = std::chrono::nanoseconds(qint64(std::ceil(due * 1e9)));
    }
}

std::optional<std::chrono::nanoseconds> HotKeyEventTapWorker::pendingTimeout() const
{
    if (!pendingDeadline)
        return std::nullopt;
    // An overdue deadline gives zero, not a negative wait: due at 5.0 s with uptime 5.2 s, the
    // loop does not block.
    return std::max(*pendingDeadline - clock.uptime(), std::chrono::nanoseconds(0));
}

void HotKeyEventTapWorker::firePendingTimerIfDue()
{
    // Read before the stop check, as in handleKeyEvent.
    const quint64 generation = deliveryGeneration;
    if (!pendingDeadline || stopping || !router.pending())
        return;
    const std::chrono::nanoseconds uptime = clock.uptime();
    // The tap may return early for an event or a wake; the deadline then stays for the next round.
    if (uptime < *pendingDeadline)
        return;
    // Never below the due time, so that rounding cannot leave the press pending after its timer.
    const double now
        = std::max(seconds(uptime), router.pending()->timestamp + ShortcutRouter::pendingDelay);
    QList<RoutedShortcutEvent> batch = router.tick(now);
    // Clears the deadline just served, or sets a new one if the router still holds a pending
    // press.
    schedulePendingTimer();
    deliver(std::move(batch), generation);
}

void HotKeyEventTapWorker::deliver(QList<RoutedShortcutEvent> batch, quint64 generation)
{
    if (batch.isEmpty())
        return;
    // The generation is compared when the batch runs, not when it is queued: one queued under 4 is
    // dropped if a stop has since made it 5. The weak reference keeps queued batches from
    // prolonging the worker's life.
    QMetaObject::invokeMethod(
        deliveryContext.get(),
        [worker = weak_from_this(), batch = std::move(batch), generation] {
            const auto self = worker.lock();
            if (!self || self->deliveryGeneration != generation || !self->onActions)
                return;
            self->onActions(batch);
        },
        Qt::QueuedConnection);
}

} // namespace Quillo
