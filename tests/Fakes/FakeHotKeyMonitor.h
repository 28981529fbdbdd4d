#pragma once

#include "Dictation/HotKeys/HotKeyMonitoring.h"

#include <QByteArray>
#include <QMetaMethod>

#include <vector>

namespace Quillo {

// A global-shortcut monitor without a keyboard. Enabling succeeds unless `refusesToStart` (the
// environment or the authorization check says no); the test emits the events itself.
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

    bool isActive() const { return active; }
    // How many receivers the pressed shortcuts reach.
    int pressReceivers() const
    {
        const QByteArray signal
            = '2' + QMetaMethod::fromSignal(&HotKeyMonitoring::shortcutPressed).methodSignature();
        return receivers(signal.constData());
    }

    bool refusesToStart = false;
    std::vector<bool> enabledCalls;
    ActionShortcuts shortcuts;

private:
    bool active = false;
};

} // namespace Quillo
