#include "Fakes/WindowActivation.h"

#include "Fakes/EventLoop.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace Quillo {

namespace {

// Whether the X server gives the keyboard to the top-level `window`. A popup holds the keyboard
// by a grab instead, and a desktop without X has no server to ask.
bool hasServerFocus(const QWidget &window)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || window.windowType() == Qt::Popup)
        return true;
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(x11->display(), &focus, &revertTo);
    return focus != None && focus == Window(window.internalWinId());
}

} // namespace

bool activateAndWait(QWidget &window)
{
    return processEventsUntil([&] {
        const bool active = window.isActiveWindow() && hasServerFocus(*window.window());
        if (!active)
            window.activateWindow();
        return active;
    });
}

} // namespace Quillo
