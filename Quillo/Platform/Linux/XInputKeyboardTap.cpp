#include "Platform/Linux/XInputKeyboardTap.h"

#include "Support/Log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace Quillo {

namespace {

// Each tap's connection is used by its event thread alone, so Xlib reports the connection's
// errors on that thread: this tells the process-wide handler which tap they belong to.
thread_local XInputKeyboardTap *tapOfThisThread = nullptr;
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousConnectionErrorHandler = nullptr;
std::once_flag errorHandlersInstalled;

} // namespace

struct XInputKeyboardTap::ErrorHandling
{
    // Errors of our own connection are never fatal: a grab another client holds only means
    // that key cannot be swallowed. Everybody else's errors go where they went before.
    static int handleError(Display *display, XErrorEvent *error)
    {
        XInputKeyboardTap *tap = tapOfThisThread;
        if (tap && tap->display == display) {
            if (error->error_code == BadAccess && error->request_code == X_GrabKey)
                ++tap->refusedGrabs;
            return 0;
        }
        return previousErrorHandler ? previousErrorHandler(display, error) : 0;
    }

    // Xlib's own handlers end the process when a connection breaks. Ours only notes it: the
    // tap then reports itself disabled.
    static int handleConnectionError(Display *display)
    {
        XInputKeyboardTap *tap = tapOfThisThread;
        if (tap && tap->display == display) {
            tap->connectionLost = true;
            return 0;
        }
        return previousConnectionErrorHandler ? previousConnectionErrorHandler(display) : 0;
    }
    static void handleConnectionLoss(Display *, void *tap)
    {
        static_cast<XInputKeyboardTap *>(tap)->connectionLost = true;
    }
};

XInputKeyboardTap::XInputKeyboardTap(QByteArray displayName)
    : displayName(std::move(displayName)), wakeDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

XInputKeyboardTap::~XInputKeyboardTap()
{
    uninstall();
    if (wakeDescriptor >= 0)
        ::close(wakeDescriptor);
}

bool XInputKeyboardTap::install()
{
    if (displayName.isEmpty() || wakeDescriptor < 0)
        return false;
    display = XOpenDisplay(displayName.constData());
    if (!display)
        return false;
    tapOfThisThread = this;
    std::call_once(errorHandlersInstalled, [] {
        previousErrorHandler = XSetErrorHandler(&ErrorHandling::handleError);
        previousConnectionErrorHandler = XSetIOErrorHandler(&ErrorHandling::handleConnectionError);
    });
    XSetIOErrorExitHandler(display, &ErrorHandling::handleConnectionLoss, this);

    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error))
        return false;
    // Since 2.1 raw events reach every client listening on the root window, grabs or not.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1))
        return false;

    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XIEventMask eventMask {XIAllMasterDevices, int(sizeof mask), mask};
    XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);

    // Through a grab, X repeats a held key as a core release and press: the translator would
    // take the release for the key going up. With detectable auto-repeat a repeat is a press
    // alone, which the translator counts as a repeat because the key is still down.
    Bool detectable = False;
    if (!XkbSetDetectableAutoRepeat(display, True, &detectable) || !detectable)
        Log::error(LogCategory::performance, LogLine(u"hotkey_autorepeat_undetectable"));

    loadKeymap();
    grabShortcuts();
    XSync(display, False);
    return !connectionLost;
}

void XInputKeyboardTap::uninstall()
{
    if (!display)
        return;
    // Closing drops our grabs; the server thaws the keyboard if we had frozen it.
    XCloseDisplay(display);
    display = nullptr;
    grabs.clear();
    translator.releaseAll();
    lastRawKey = {};
    if (tapOfThisThread == this)
        tapOfThisThread = nullptr;
}

void XInputKeyboardTap::wake()
{
    const std::uint64_t one = 1;
    // A full counter already wakes the wait, so a failed write loses nothing.
    if (wakeDescriptor >= 0 && ::write(wakeDescriptor, &one, sizeof one) < 0)
        return;
}

void XInputKeyboardTap::waitForEvents(
    std::optional<std::chrono::nanoseconds> timeout, KeyboardEventTapClient &client)
{
    if (!display)
        return;
    if (!connectionLost && XPending(display) == 0) {
        int milliseconds = -1;
        if (timeout) {
            const double rounded
                = std::ceil(std::chrono::duration<double, std::milli>(*timeout).count());
            milliseconds = int(std::min(rounded, double(INT_MAX)));
        }
        pollfd descriptors[] = {
            {ConnectionNumber(display), POLLIN, 0},
            {wakeDescriptor, POLLIN, 0},
        };
        if (poll(descriptors, 2, milliseconds) > 0) {
            if (descriptors[1].revents & POLLIN) {
                std::uint64_t count = 0;
                if (::read(wakeDescriptor, &count, sizeof count) < 0)
                    count = 0;
            }
            if (descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                connectionLost = true;
        }
    }
    dispatch(client);
    if (connectionLost && !disabledReported) {
        disabledReported = true;
        client.handleTapDisabled();
    }
}

void XInputKeyboardTap::dispatch(KeyboardEventTapClient &client)
{
    while (!connectionLost && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == GenericEvent && event.xcookie.extension == inputOpcode) {
            if (!XGetEventData(display, &event.xcookie))
                continue;
            const int type = event.xcookie.evtype;
            const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
            if ((type == XI_RawKeyPress || type == XI_RawKeyRelease) && raw->detail >= 0
                && raw->detail <= UCHAR_MAX) {
                const bool press = type == XI_RawKeyPress;
                const auto keycode = quint8(raw->detail);
                lastRawKey = {keycode, raw->time, press, handleKey(keycode, press, client)};
            }
            XFreeEventData(display, &event.xcookie);
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            // Only our grabs send core key events: the press that set a grab off (whose raw
            // copy usually came first), then every key until the grabbed one is up, its
            // auto-repeats as further presses.
            const auto keycode = quint8(event.xkey.keycode);
            const bool press = event.type == KeyPress;
            const bool seenRaw = lastRawKey.keycode == keycode && lastRawKey.press == press
                && lastRawKey.time == event.xkey.time;
            const bool swallowed
                = seenRaw ? lastRawKey.swallowed : handleKey(keycode, press, client);
            if (press) {
                // Ignored by the server unless this press froze the keyboard.
                XAllowEvents(display, swallowed ? AsyncKeyboard : ReplayKeyboard, event.xkey.time);
                XFlush(display);
            }
        } else if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&event.xmapping);
            loadKeymap();
            grabShortcuts();
        }
    }
}

bool XInputKeyboardTap::handleKey(quint8 keycode, bool press, KeyboardEventTapClient &client)
{
    const std::optional<HotKeyEvent> event = translator.translate(keycode, press);
    return event && client.handleKeyEvent(*event);
}

void XInputKeyboardTap::setSwallowableShortcuts(const QList<GlobalShortcut> &shortcuts)
{
    swallowable = shortcuts;
    if (display)
        grabShortcuts();
}

void XInputKeyboardTap::loadKeymap()
{
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    translator.setKeymap(quint8(first), quint8(last),
        [this](quint8 keycode) { return XkbKeycodeToKeysym(display, keycode, 0, 0); });

    XModifierKeymap *map = XGetModifierMapping(display);
    const auto maskOf = [map](const QList<quint8> &keycodes, unsigned int fallback) {
        unsigned int mask = 0;
        for (int modifier = 0; map && modifier < 8; ++modifier) {
            for (int slot = 0; slot < map->max_keypermod; ++slot) {
                const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + slot];
                if (keycode && keycodes.contains(quint8(keycode)))
                    mask |= 1u << modifier;
            }
        }
        return mask ? mask : fallback;
    };
    using Role = X11KeyTranslator::Role;
    shiftMask = maskOf(
        translator.keycodes(Role::leftShift) + translator.keycodes(Role::rightShift), ShiftMask);
    controlMask = maskOf(translator.keycodes(Role::control), ControlMask);
    functionMask = maskOf(translator.keycodes(Role::function), ControlMask);
    optionMask = maskOf(
        translator.keycodes(Role::leftOption) + translator.keycodes(Role::rightOption), Mod1Mask);
    commandMask = maskOf(
        translator.keycodes(Role::leftCommand) + translator.keycodes(Role::rightCommand), Mod4Mask);
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    numLockMask = numLock ? maskOf({quint8(numLock)}, 0) : 0;
    if (map)
        XFreeModifiermap(map);
}

unsigned int XInputKeyboardTap::modifierMask(ShortcutModifiers modifiers) const
{
    unsigned int mask = 0;
    if (modifiers.contains(ShortcutModifiers::command))
        mask |= commandMask;
    if (modifiers.contains(ShortcutModifiers::option))
        mask |= optionMask;
    if (modifiers.contains(ShortcutModifiers::control))
        mask |= controlMask;
    if (modifiers.contains(ShortcutModifiers::function))
        mask |= functionMask;
    if (modifiers.contains(ShortcutModifiers::shift))
        mask |= shiftMask;
    return mask;
}

void XInputKeyboardTap::grabShortcuts()
{
    releaseGrabs();
    const Window root = DefaultRootWindow(display);
    // Caps Lock and Num Lock must not keep a shortcut from being swallowed.
    QList<unsigned int> lockVariants {0, LockMask};
    if (numLockMask)
        lockVariants += {numLockMask, numLockMask | LockMask};

    for (const GlobalShortcut &shortcut : std::as_const(swallowable)) {
        if (!shortcut.keyCode || *shortcut.keyCode == HotKeyEvent::escapeKeyCode)
            continue;
        const unsigned int modifiers = modifierMask(shortcut.modifiers);
        QList<Grab> made;
        refusedGrabs = 0;
        for (const quint8 keycode : translator.keycodes(*shortcut.keyCode)) {
            for (const unsigned int locks : std::as_const(lockVariants)) {
                XGrabKey(
                    display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeSync);
                made.append({keycode, modifiers | locks});
            }
        }
        XSync(display, False);
        if (refusedGrabs == 0) {
            grabs += made;
            continue;
        }
        Log::error(LogCategory::performance,
            LogLine(u"hotkey_grab_refused")
                .field(u"key_code", *shortcut.keyCode)
                .field(u"modifiers", shortcut.modifiers.rawValue));
        for (const Grab &grab : std::as_const(made))
            XUngrabKey(display, grab.keycode, grab.modifiers, root);
    }
    XSync(display, False);
}

void XInputKeyboardTap::releaseGrabs()
{
    const Window root = DefaultRootWindow(display);
    for (const Grab &grab : std::as_const(grabs))
        XUngrabKey(display, grab.keycode, grab.modifiers, root);
    grabs.clear();
}

} // namespace Quillo
