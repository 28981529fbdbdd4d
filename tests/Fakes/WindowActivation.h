#pragma once

#include "Fakes/EventLoop.h"

#include <QWidget>

namespace Quillo {

// Makes `window` the active window and waits until it is. The window manager may pass over a
// request made while it still maps the window, or while another window of ours takes the focus,
// so the request is made again until it holds.
inline bool activateAndWait(QWidget &window)
{
    return processEventsUntil([&] {
        if (!window.isActiveWindow())
            window.activateWindow();
        return window.isActiveWindow();
    });
}

} // namespace Quillo
