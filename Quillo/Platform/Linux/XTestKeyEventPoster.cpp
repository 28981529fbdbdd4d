#include "Platform/Linux/XTestKeyEventPoster.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace Quillo {

XTestKeyEventPoster::XTestKeyEventPoster(QByteArray displayName)
    : displayName(std::move(displayName))
{ }

XTestKeyEventPoster::~XTestKeyEventPoster()
{
    if (display)
        XCloseDisplay(display);
}

bool XTestKeyEventPoster::connect()
{
    if (display)
        return true;
    // Xlib would fall back to $DISPLAY for an empty name.
    if (connectionFailed || displayName.isEmpty())
        return false;
    display = XOpenDisplay(displayName.constData());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    connectionFailed = !display;
    return display;
}

unsigned int XTestKeyEventPoster::keycode(SyntheticKey key)
{
    if (!connect())
        return 0;
    KeySym symbol = NoSymbol;
    switch (key) {
    case SyntheticKey::control:
        symbol = XK_Control_L;
        break;
    case SyntheticKey::shift:
        symbol = XK_Shift_L;
        break;
    case SyntheticKey::v:
        symbol = XK_v;
        break;
    }
    // The user may have switched keyboard layouts since the last look-up: Xlib's copy of the
    // keyboard map follows the server's announcements, which only reading events takes in.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
    return XKeysymToKeycode(display, symbol);
}

bool XTestKeyEventPoster::canPost(SyntheticKey key)
{
    return keycode(key) != 0;
}

void XTestKeyEventPoster::post(SyntheticKey key, bool down)
{
    const unsigned int code = keycode(key);
    if (code == 0)
        return;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    // Waits until the server has taken the event, so that the gaps between events are real.
    XSync(display, False);
}

} // namespace Quillo
