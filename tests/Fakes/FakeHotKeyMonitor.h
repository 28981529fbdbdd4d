#pragma once

#include "Dictation/HotKeys/HotKeyMonitoring.h"

#include <vector>

namespace Quillo {

// A global-shortcut monitor without a keyboard. Enabling succeeds unless `refusesToStart` (the
// environment or the authorization check says no); the test fires events through the installed
// callbacks.
class FakeHotKeyMonitor final : public HotKeyMonitoring
{
public:
    bool setEnabled(bool enabled) override
    {
        enabledCalls.push_back(enabled);
        active = enabled && !refusesToStart;
        return active;
    }
    void updateShortcuts(const ActionShortcuts &next) override { shortcuts = next; }
    void setCallbacks(HotKeyCallbacks next) override
    {
        ++callbackInstalls;
        callbacks = std::move(next);
    }

    bool isActive() const { return active; }

    bool refusesToStart = false;
    std::vector<bool> enabledCalls;
    int callbackInstalls = 0;
    HotKeyCallbacks callbacks;
    ActionShortcuts shortcuts;

private:
    bool active = false;
};

} // namespace Quillo
