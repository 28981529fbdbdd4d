#include "Fakes/RealKeyboard.h"

#include "Fakes/EventLoop.h"
#include "Fakes/KeyReleaseCounter.h"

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

bool RealKeyboard::press(Qt::Key key)
{
    Display *display = connection->display;
    const KeySym symbol = keysymOf(key);
    if (!display || symbol == NoSymbol)
        return false;
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const bool shifted = key == Qt::Key_Backtab;
    const KeyReleaseCounter released {quint32(code)};
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
    const bool received = processEventsUntil([&] { return released.count > 0; });
    processPendingEvents();
    return received;
}

} // namespace Quillo
