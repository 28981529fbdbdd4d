#pragma once

#include "Platform/KeyboardEventTap.h"
#include "Platform/Linux/X11KeyTranslator.h"

#include <QByteArray>
#include <QList>

#include <atomic>

using Display = struct _XDisplay;

namespace Quillo {

// The keyboard event tap of an X11 desktop, on a connection of its own that only the event
// thread uses. It observes every key through XInput 2 raw events on the root window.
//
// Raw events cannot be swallowed. To swallow a shortcut's key press, the tap grabs the key
// with the shortcut's modifiers (keyboard frozen until we answer): a press the client swallows
// is kept (AsyncKeyboard), any other is handed on to the focused window (ReplayKeyboard). While
// such a grab is active the server sends us the keys as core events instead of raw ones, with
// detectable auto-repeat: a held key repeats as presses alone, never as release and press.
// Modifier-only shortcuts and Escape are never grabbed. A key another client holds is logged
// and left unswallowed.
class XInputKeyboardTap final : public KeyboardEventTap
{
public:
    // `displayName` names the X display; empty means there is none (a pure Wayland session).
    explicit XInputKeyboardTap(QByteArray displayName = qgetenv("DISPLAY"));
    ~XInputKeyboardTap() override;

    XInputKeyboardTap(const XInputKeyboardTap &) = delete;
    XInputKeyboardTap &operator=(const XInputKeyboardTap &) = delete;

    bool install() override;
    void uninstall() override;
    void waitForEvents(
        std::optional<std::chrono::nanoseconds> timeout, KeyboardEventTapClient &client) override;
    void wake() override;
    void setSwallowableShortcuts(const QList<GlobalShortcut> &shortcuts) override;

private:
    struct Grab
    {
        quint8 keycode;
        unsigned int modifiers;
    };
    // The last key event that came in raw, to recognise its copy delivered through a grab.
    struct RawKey
    {
        quint8 keycode = 0;
        unsigned long time = 0;
        bool press = false;
        bool swallowed = false;
    };

    // The Xlib error and connection-loss handlers.
    struct ErrorHandling;

    void loadKeymap();
    unsigned int modifierMask(ShortcutModifiers modifiers) const;
    void grabShortcuts();
    void releaseGrabs();
    bool handleKey(quint8 keycode, bool press, KeyboardEventTapClient &client);
    void dispatch(KeyboardEventTapClient &client);

    const QByteArray displayName;
    const int wakeDescriptor;
    Display *display = nullptr;
    int inputOpcode = 0;
    X11KeyTranslator translator;
    // X modifier bits of the roles; lock bits that must not stop a grab.
    unsigned int shiftMask = 0;
    unsigned int controlMask = 0;
    unsigned int functionMask = 0;
    unsigned int optionMask = 0;
    unsigned int commandMask = 0;
    unsigned int numLockMask = 0;
    QList<GlobalShortcut> swallowable;
    QList<Grab> grabs;
    RawKey lastRawKey;
    // Errors of our requests, counted while we grab.
    int refusedGrabs = 0;
    bool connectionLost = false;
    bool disabledReported = false;
};

} // namespace Quillo
