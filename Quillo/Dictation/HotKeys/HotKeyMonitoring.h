#pragma once

#include "Shortcuts/ActionShortcuts.h"
#include "Shortcuts/ShortcutAction.h"

#include <QObject>

namespace Quillo {

// Watches the keyboard for the user's global shortcuts. Monitors nothing until enabled. Used on
// the main thread only, where it also signals the routed events. Timestamps are system uptime in
// seconds.
class HotKeyMonitoring : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Turns monitoring on or off; whether it is active afterwards. Disabling stops the worker.
    // Enabling is refused (false) when the environment turns global shortcuts off or the process
    // may not listen to and post keyboard events.
    virtual bool setEnabled(bool enabled) = 0;
    // Stores the shortcuts and hands them to a running worker.
    virtual void updateShortcuts(const ActionShortcuts &shortcuts) = 0;

Q_SIGNALS:
    void provisionalShortcutBegan(double timestamp);
    void provisionalShortcutCancelled();
    void shortcutPressed(ShortcutAction action, double timestamp);
    void shortcutReleased(ShortcutAction action, double timestamp);
    void cancelPressed();
};

} // namespace Quillo
