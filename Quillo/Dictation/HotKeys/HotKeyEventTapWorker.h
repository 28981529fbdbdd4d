#pragma once

#include "Dictation/HotKeys/RoutedShortcutEvent.h"
#include "Dictation/HotKeys/ShortcutRouter.h"
#include "Platform/KeyboardEventTap.h"
#include "Shortcuts/ActionShortcuts.h"
#include "Support/Clock.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

namespace Quillo {

// Owns the event thread with one keyboard event tap, routes every key event through a
// `ShortcutRouter` there, and posts the routed events to the main thread in batches. A batch
// routed before a stop, a shortcut update or a tap failure is dropped on arrival (delivery
// generations), so stale shortcut events never reach the model.
//
// A worker runs once: after it stopped or its tap failed, its owner builds a new one. Always
// held by a shared pointer; the event thread keeps its worker alive until it ends.
class HotKeyEventTapWorker final
    : public KeyboardEventTapClient
    , public std::enable_shared_from_this<HotKeyEventTapWorker>
{
public:
    // How long the main thread waits for the event thread.
    struct Waits
    {
        // For the tap to listen; none: `start` returns once the event thread is started, and the
        // tap comes up there meanwhile (the display's connection, its extension and keymap).
        std::optional<std::chrono::milliseconds> start {std::chrono::milliseconds(2000)};
        std::chrono::milliseconds stop {1000};
        std::chrono::milliseconds shortcutUpdate {1000};
    };

    // The kernel keeps the first 15 bytes of it.
    static constexpr char threadName[] = "com.quillo.hotkey-event-tap";

    struct Configuration
    {
        std::unique_ptr<KeyboardEventTap> tap;
        ActionShortcuts shortcuts;
        bool askAnythingEnabled = false;
        // Asked again for every key event on the event thread: must be cheap and thread-safe.
        std::function<bool()> authorizationCheck;
        // Receives each batch on the thread that made the worker, from its event loop.
        std::function<void(const QList<RoutedShortcutEvent> &)> onActions;
        // Uptime for timestamps and the pending-shortcut timer, read on the event thread;
        // absent: the system clock.
        const Clock *clock = nullptr;
        Waits waits;
    };

    static std::shared_ptr<HotKeyEventTapWorker> make(Configuration configuration);
    ~HotKeyEventTapWorker() override;

    HotKeyEventTapWorker(const HotKeyEventTapWorker &) = delete;
    HotKeyEventTapWorker &operator=(const HotKeyEventTapWorker &) = delete;

    // Main thread. Starts the event thread and waits until its tap listens; false when there is
    // no tap, the process may not listen, or the thread did not come up in time. Without a start
    // wait, true once the thread is started: a tap that then fails to listen ends the worker.
    bool start();
    // Any thread, the event thread included (which never waits for itself).
    void stop();
    // Main thread. Hands new shortcuts to the event thread; false when the worker is not running
    // or did not take them in time (it is then stopped).
    bool updateShortcuts(const ActionShortcuts &shortcuts);
    // The tap listens, or comes up without a start wait, and no stop was asked for.
    bool isRunning() const;

    // The tap's client; event thread only.
    bool handleKeyEvent(const HotKeyEvent &event) override;
    void handleTapDisabled() override;

private:
    explicit HotKeyEventTapWorker(Configuration configuration);

    // A shortcut update waiting for the event thread.
    struct ShortcutUpdate
    {
        ActionShortcuts shortcuts;
        std::binary_semaphore done {0};
        // Written before `done` is released.
        bool applied = false;
    };

    void run();
    void finish();
    bool listen();
    void applyShortcutUpdate(const std::shared_ptr<ShortcutUpdate> &update);
    void resetRouting();
    void firePendingTimerIfDue();
    void schedulePendingTimer();
    void deliver(QList<RoutedShortcutEvent> batch, quint64 generation);
    std::optional<std::chrono::nanoseconds> pendingTimeout() const;

    const std::unique_ptr<KeyboardEventTap> tap;
    const bool askAnythingEnabled;
    const std::function<bool()> authorizationCheck;
    const std::function<void(const QList<RoutedShortcutEvent> &)> onActions;
    // Lives on the thread that made the worker; deliveries are queued on it.
    std::unique_ptr<QObject, void (*)(QObject *)> deliveryContext;
    const Clock &clock;
    const Waits waits;

    // Guards the lifecycle below; never held together with anything else, and no call out of
    // this class is made while it is held.
    mutable std::mutex lifecycleLock;
    std::thread eventThread;
    std::thread::id eventThreadID;
    bool threadStarted = false;
    bool tapInstalled = false;
    bool didFinish = false;
    std::shared_ptr<ShortcutUpdate> pendingUpdate;

    // Set under `lifecycleLock`; also read without it on the event thread.
    std::atomic<bool> stopping {false};
    // Bumped by every stop, shortcut update and tap failure; atomic in place of a second lock.
    std::atomic<quint64> deliveryGeneration {0};

    std::binary_semaphore ready {0};
    std::binary_semaphore stopped {0};

    // Event thread only.
    ShortcutRouter router;
    bool readySignalled = false;
    std::optional<std::chrono::nanoseconds> pendingDeadline;
};

} // namespace Quillo
