#pragma once

#include "Dictation/HotKeys/HotKeyEventTapWorker.h"
#include "Dictation/HotKeys/HotKeyMonitoring.h"
#include "Dictation/HotKeys/RoutedShortcutEvent.h"
#include "Platform/KeyboardEventTap.h"
#include "Shortcuts/ActionShortcuts.h"
#include "Support/Clock.h"

#include <QList>

#include <functional>
#include <memory>

namespace Quillo {

// The model's handle on the global shortcuts: keeps the current shortcuts and one event-tap
// worker, starts it when monitoring is allowed and authorized, replaces it when its tap died,
// and signals the routed events on the main thread. Main thread only.
class HotKeyMonitor final : public HotKeyMonitoring
{
public:
    // `monitoringAllowed`: the environment lets global shortcuts run at all.
    // `authorizationCheck`: the process may observe keys; also asked on the event thread for
    // every key event, so it must answer from a cached, thread-safe value.
    // `askAnythingEnabled`: whether Ask's shortcuts take part; fixed for the process.
    HotKeyMonitor(KeyboardEventTapFactory tapFactory, std::function<bool()> monitoringAllowed,
        std::function<bool()> authorizationCheck, bool askAnythingEnabled,
        const Clock &clock = SystemClock::shared(), HotKeyEventTapWorker::Waits waits = {});
    ~HotKeyMonitor() override;

    HotKeyMonitor(const HotKeyMonitor &) = delete;
    HotKeyMonitor &operator=(const HotKeyMonitor &) = delete;

    bool setEnabled(bool enabled) override;
    void updateShortcuts(const ActionShortcuts &shortcuts) override;

    // Replaces the worker with a new one for the current shortcuts; whether it runs.
    bool restart();
    // The worker in use, if any.
    std::shared_ptr<const HotKeyEventTapWorker> worker() const { return m_worker; }

private:
    void detachWorker();
    // Signals each event, in order.
    void dispatch(const QList<RoutedShortcutEvent> &batch);

    const KeyboardEventTapFactory tapFactory;
    const std::function<bool()> monitoringAllowed;
    const std::function<bool()> authorizationCheck;
    const bool askAnythingEnabled;
    const Clock &clock;
    const HotKeyEventTapWorker::Waits waits;

    ActionShortcuts shortcuts;
    std::shared_ptr<HotKeyEventTapWorker> m_worker;
};

} // namespace Quillo
