#include "Fakes/RealKeyboard.h"

#include "Fakes/EventLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace Quillo {

namespace {

KeySym keysymOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return XK_Tab;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_W:
        return XK_w;
    case Qt::Key_Q:
        return XK_q;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    default:
        return NoSymbol;
    }
}

// Counts the presses of one server key code that reach this application, as a key press or as the
// shortcut check Qt makes before it.
#pragma push_macro("KeyPress")
#undef KeyPress
class KeyPressCounter final : public QObject
{
public:
    explicit KeyPressCounter(quint32 keyCode) : keyCode(keyCode)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            if (!key.isAutoRepeat() && key.nativeScanCode() == keyCode)
                ++count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const quint32 keyCode;
};
#pragma pop_macro("KeyPress")

// One server key code as the windows of this application take it in. While a client of the
// accessibility bus listens to keys, the toolkit's bridge to the bus holds each key event before
// its window sees it, until the listeners have answered, and then delivers it again: a window's own
// event filter sees the event only once the bridge has let it pass (an application's filter would
// see it first). A key that closes its window as it goes down has its release delivered nowhere.
#pragma push_macro("KeyPress")
#pragma push_macro("KeyRelease")
#undef KeyPress
#undef KeyRelease
class KeyThroughWindows final : public QObject
{
public:
    explicit KeyThroughWindows(quint32 keyCode) : keyCode(keyCode)
    {
        for (QWindow *window : QGuiApplication::allWindows())
            window->installEventFilter(this);
    }

    // The release reached a window, or the press reached one that is gone since.
    bool isThrough() const { return released || (pressed && !pressedWindow); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            if (!key.isAutoRepeat() && key.nativeScanCode() == keyCode) {
                if (event->type() == QEvent::KeyRelease) {
                    released = true;
                } else {
                    pressed = true;
                    pressedWindow = qobject_cast<QWindow *>(watched);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const quint32 keyCode;
    bool pressed = false;
    bool released = false;
    QPointer<QWindow> pressedWindow;
};
#pragma pop_macro("KeyRelease")
#pragma pop_macro("KeyPress")

} // namespace

struct RealKeyboard::Connection
{
    Display *display = XOpenDisplay(nullptr);
};

RealKeyboard::RealKeyboard() : connection(new Connection) { }

RealKeyboard::~RealKeyboard()
{
    if (connection->display)
        XCloseDisplay(connection->display);
    delete connection;
}

bool RealKeyboard::send(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Display *display = connection->display;
    const KeySym symbol = keysymOf(key);
    if (!display || symbol == NoSymbol)
        return false;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    QList<KeyCode> held;
    if (key == Qt::Key_Backtab)
        held.append(XKeysymToKeycode(display, XK_Shift_L));
    if (modifiers.testFlag(Qt::ControlModifier))
        held.append(XKeysymToKeycode(display, XK_Control_L));
    if (modifiers.testFlag(Qt::AltModifier))
        held.append(XKeysymToKeycode(display, XK_Alt_L));
    for (const KeyCode modifier : std::as_const(held))
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    // The window manager holds the keyboard for an Alt chord from when it has read the key on:
    // Alt let go before then would go to the focused window, and leave the manager waiting for it.
    bool sent = true;
    if (modifiers.testFlag(Qt::AltModifier))
        sent = windowManagerCaughtUp();
    for (auto modifier = held.crbegin(); modifier != held.crend(); ++modifier)
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    XSync(display, False);
    return sent;
}

bool RealKeyboard::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const KeySym symbol = keysymOf(key);
    if (!connection->display || symbol == NoSymbol)
        return false;
    const auto code = quint32(XKeysymToKeycode(connection->display, symbol));
    const bool controlled = modifiers.testFlag(Qt::ControlModifier);
    const KeyThroughWindows through {code};
    const KeyPressCounter pressed {code};
    send(key, modifiers);
    const bool received = processEventsUntil(
        [&] { return through.isThrough() || (controlled && pressed.count > 0); });
    processPendingEvents();
    return received;
}

bool RealKeyboard::pressThroughServer(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return send(key, modifiers);
}

bool windowManagerCaughtUp()
{
    // A connection of its own: the toolkit's reads every event of the application's.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    const bool answered = processEventsUntil([&] {
        XEvent event;
        while (XCheckTypedWindowEvent(display, probe, PropertyNotify, &event)) {
            if (event.xproperty.atom == extents)
                return true;
        }
        return false;
    });
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return answered;
}

} // namespace Quillo
