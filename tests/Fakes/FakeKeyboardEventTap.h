#pragma once

#include "Platform/KeyboardEventTap.h"

#include <QList>

#include <memory>
#include <optional>

namespace Quillo {

// A keyboard for event-tap workers in unit tests. Each tap its factory makes waits on the
// worker's event thread for what the test sends from its own thread; every call below returns
// once the worker has handled it and waits again (or has let go of its tap), so the test can
// move a ManualClock in between without racing the event thread. Timeouts of the worker's
// waits pass only when the test calls `wakeWorker` after moving the clock.
class FakeKeyboardEventTap
{
public:
    FakeKeyboardEventTap();
    ~FakeKeyboardEventTap();

    KeyboardEventTapFactory tapFactory();
    // Taps made so far: one per worker built.
    int tapsMade() const;
    // Later taps fail to install.
    void setInstallFails(bool fails);
    // While held, a tap's install waits on the worker's event thread.
    void holdInstall(bool held);
    // A tap is installed and not uninstalled.
    bool isListening() const;
    // What the installed (or last) tap was told it may swallow.
    QList<GlobalShortcut> swallowableShortcuts() const;

    // Hands the event to the listening tap's worker; whether the worker swallows it. nullopt
    // when no tap listens.
    std::optional<bool> send(const HotKeyEvent &event);
    // The desktop takes the tap away.
    void disableTap();
    // Wakes the worker (after the clock moved) and waits until it waits again.
    void wakeWorker();

private:
    struct State;
    class Tap;

    std::shared_ptr<State> state;
};

} // namespace Quillo
