#include "Fakes/RealKeyboard.h"

#include "Fakes/EventLoop.h"
#include "Fakes/KeyReleaseCounter.h"

#include <QCoreApplication>
#include <QKeyEvent>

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

bool RealKeyboard::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    Display *display = connection->display;
    const KeySym symbol = keysymOf(key);
    if (!display || symbol == NoSymbol)
        return false;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const bool shifted = key == Qt::Key_Backtab;
    const bool controlled = modifiers.testFlag(Qt::ControlModifier);
    const KeyReleaseCounter released {quint32(code)};
    const KeyPressCounter pressed {quint32(code)};
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    if (controlled)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (controlled)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
    const bool received = processEventsUntil(
        [&] { return released.count > 0 || (controlled && pressed.count > 0); });
    processPendingEvents();
    return received;
}

} // namespace Quillo
