#pragma once

#include "Shortcuts/ActionShortcuts.h"
#include "Shortcuts/ShortcutAction.h"

#include <functional>

namespace Quillo {

// Where the global-shortcut monitor delivers its routed events, always on the main thread.
// Timestamps are system uptime in seconds.
struct HotKeyCallbacks
{
    std::function<void(double timestamp)> onProvisionalShortcutBegan;
    std::function<void()> onProvisionalShortcutCancelled;
    std::function<void(ShortcutAction action, double timestamp)> onShortcutPressed;
    std::function<void(ShortcutAction action, double timestamp)> onShortcutReleased;
    std::function<void()> onCancelPressed;
};

// Watches the keyboard for the user's global shortcuts. Monitors nothing until enabled. Used on
// the main thread only.
class HotKeyMonitoring
{
public:
    virtual ~HotKeyMonitoring() = default;

    // Turns monitoring on or off; whether it is active afterwards. Disabling stops the worker.
    // Enabling is refused (false) when the environment turns global shortcuts off or the process
    // may not listen to and post keyboard events.
    virtual bool setEnabled(bool enabled) = 0;
    // Stores the shortcuts and hands them to a running worker.
    virtual void updateShortcuts(const ActionShortcuts &shortcuts) = 0;
    // Replaces all five callbacks; empty ones deliver nothing.
    virtual void setCallbacks(HotKeyCallbacks callbacks) = 0;
};

} // namespace Quillo
