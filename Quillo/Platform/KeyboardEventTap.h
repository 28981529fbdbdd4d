#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// Receives what a keyboard event tap sees, on the tap's thread, while the tap waits for events.
class KeyboardEventTapClient
{
public:
    virtual ~KeyboardEventTapClient() = default;

    // One key event of the whole desktop. Returns whether the tap swallows it, so that it never
    // reaches the focused application; a tap that cannot swallow this event lets it pass anyway.
    virtual bool handleKeyEvent(const HotKeyEvent &event) = 0;
    // The tap stopped working for good (the desktop took it away or the connection broke).
    virtual void handleTapDisabled() = 0;
};

// Sees every key press and release of the desktop, in the key codes shortcuts are stored with, and
// can swallow the key presses of chosen shortcuts. One thread, the event thread, drives it from
// `install` to `uninstall`; only `wake` may be called from any thread.
class KeyboardEventTap
{
public:
    virtual ~KeyboardEventTap() = default;

    // Starts listening; false when this desktop offers no tap.
    virtual bool install() = 0;
    // Stops listening and lets go of everything held; after a failed install as well.
    virtual void uninstall() = 0;
    // Waits until key events arrive, `wake` is called or `timeout` has passed (no timeout: no
    // limit), and hands the events that arrived to `client` in order.
    virtual void waitForEvents(
        std::optional<std::chrono::nanoseconds> timeout, KeyboardEventTapClient &client)
        = 0;
    // Any thread: ends the current or the next wait early.
    virtual void wake() = 0;
    // The key shortcuts whose key press the client may swallow. Modifier-only shortcuts are
    // observed only.
    virtual void setSwallowableShortcuts(const QList<GlobalShortcut> &shortcuts) = 0;
};

// Makes the tap of one event-tap worker.
using KeyboardEventTapFactory = std::function<std::unique_ptr<KeyboardEventTap>()>;

} // namespace Quillo
