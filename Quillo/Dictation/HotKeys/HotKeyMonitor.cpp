#include "Dictation/HotKeys/HotKeyMonitor.h"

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
    , callbacks(std::make_shared<HotKeyCallbacks>())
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
    if (m_worker && !m_worker->updateShortcuts(shortcuts))
        restart();
}

void HotKeyMonitor::setCallbacks(HotKeyCallbacks next)
{
    *callbacks = std::move(next);
}

bool HotKeyMonitor::restart()
{
    detachWorker();
    if (!monitoringAllowed() || !authorizationCheck())
        return false;
    auto tap = tapFactory();
    if (!tap)
        return false;
    const std::weak_ptr<HotKeyCallbacks> target = callbacks;
    auto worker = HotKeyEventTapWorker::make({
        .tap = std::move(tap),
        .shortcuts = shortcuts,
        .askAnythingEnabled = askAnythingEnabled,
        .authorizationCheck = authorizationCheck,
        .onActions =
            [target](const QList<RoutedShortcutEvent> &batch) {
                const auto callbacks = target.lock();
                if (!callbacks)
                    return;
                // A copy: a callback may replace the callbacks while they run.
                const HotKeyCallbacks current = *callbacks;
                dispatchRoutedShortcutEvents(current, batch);
            },
        .clock = &clock,
        .waits = waits,
    });
    m_worker = worker;
    if (!worker->start()) {
        if (m_worker == worker)
            detachWorker();
        return false;
    }
    return true;
}

void HotKeyMonitor::detachWorker()
{
    if (const auto worker = std::exchange(m_worker, nullptr))
        worker->stop();
}

void dispatchRoutedShortcutEvents(
    const HotKeyCallbacks &callbacks, const QList<RoutedShortcutEvent> &batch)
{
    for (const RoutedShortcutEvent &event : batch) {
        switch (event.kind) {
        case RoutedShortcutEvent::Kind::provisionalBegan:
            if (callbacks.onProvisionalShortcutBegan)
                callbacks.onProvisionalShortcutBegan(event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::provisionalCancelled:
            if (callbacks.onProvisionalShortcutCancelled)
                callbacks.onProvisionalShortcutCancelled();
            break;
        case RoutedShortcutEvent::Kind::pressed:
            if (callbacks.onShortcutPressed)
                callbacks.onShortcutPressed(event.action, event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::released:
            if (callbacks.onShortcutReleased)
                callbacks.onShortcutReleased(event.action, event.timestamp);
            break;
        case RoutedShortcutEvent::Kind::cancel:
            if (callbacks.onCancelPressed)
                callbacks.onCancelPressed();
            break;
        }
    }
}

} // namespace Quillo
