/*
 * Switches global shortcut monitoring on and off by building, replacing and stopping one event-tap
 * worker, and turns the batches it routes into Qt signals. The shortcuts are stored here, so they
 * outlast a worker and seed the next one. Enabling without a running worker, and a shortcut update
 * the worker does not take, both end in a restart, which stops the old worker before a new tap is
 * made.
 */
#include "Dictation/HotKeys/HotKeyMonitor.h"

#include <QPointer>

#include <utility>

namespace Quillo {

HotKeyMonitor::HotKeyMonitor(KeyboardEventTapFactory tapFactory,
    std::function<bool()> monitoringAllowed, std::function<bool()> authorizationCheck,
    bool askAnythingEnabled, const Clock &clock, HotKeyEventTapWorker::Waits waits)
    : tapFactory(std::move(tapFactory))
    , monitoringAllowed(std::move(monitoringAllowed))
    , authorizationCheck(std::move(authorizationCheck))
    , askAnythingEnabled(askAnythingEnabled)
    , clock(clock)
    , waits(waits)
{ }

HotKeyMonitor::~HotKeyMonitor()
{
    detachWorker();
}

bool HotKeyMonitor::setEnabled(bool enabled)
{
    if (!enabled || !monitoringAllowed() || !authorizationCheck()) {
        detachWorker();
        return false;
    }
    // The permission poll calls this every half second: a live worker stays.
    if (m_worker && m_worker->isRunning())
        return true;
    return restart();
}

void HotKeyMonitor::updateShortcuts(const ActionShortcuts &next)
{
    shortcuts = next;
    // With no worker the shortcuts are only stored, for the next restart to use. If the restart
    // fails here, its result is dropped and no worker is left until monitoring is enabled or
    // restarted again.
    if (m_worker && !m_worker->updateShortcuts(shortcuts))
        restart();
}

bool HotKeyMonitor::restart()
{
    detachWorker();
    if (!monitoringAllowed() || !authorizationCheck())
        return false;
    auto tap = tapFactory();
    if (!tap)
        return false;
    // The deliveries run on the main thread: a batch arriving after the monitor is gone is
    // dropped.
    const QPointer<HotKeyMonitor> target(this);
    auto worker = HotKeyEventTapWorker::make({
        .tap = std::move(tap),
        .shortcuts = shortcuts,
        .askAnythingEnabled = askAnythingEnabled,
        .authorizationCheck = authorizationCheck,
        .onActions =
            [target](const QList<RoutedShortcutEvent> &batch) {
                if (target)
                    target->dispatch(batch);
            },
        .clock = &clock,
        .waits = waits,
    });
    m_worker = worker;
    if (!worker->start()) {
        // Only the worker made by this call is detached; if another one has taken its place by
        // now, that one keeps running.
        if (m_worker == worker)
            detachWorker();
        return false;
    }
    return true;
}

void HotKeyMonitor::detachWorker()
{
    // The member is emptied before `stop` runs, so code reached from there already finds no
    // worker.
    if (const auto worker = std::exchange(m_worker, nullptr))
        worker->stop();
}

void HotKeyMonitor::dispatch(const QList<RoutedShortcutEvent> &batch)
{
    for (const RoutedShortcutEvent &event : batch) {
        switch (event.kind) {
        case RoutedShortcutEvent::Kind::provisionalBegan:
            Q_EMIT provisionalShortcutBegan(event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::provisionalCancelled:
            Q_EMIT provisionalShortcutCancelled();
            break;
        case RoutedShortcutEvent::Kind::pressed:
            Q_EMIT shortcutPressed(event.action, event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::released:
            Q_EMIT shortcutReleased(event.action, event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::cancel:
            Q_EMIT cancelPressed();
            break;
        }
    }
}

} // namespace Quillo
