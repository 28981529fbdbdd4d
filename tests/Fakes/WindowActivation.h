#pragma once

#include <QWidget>

namespace Quillo {

// Makes the window of `window` (itself, or the one it lies in) the active window, with the X
// server's keyboard focus on it, and waits until it is. The window manager may pass over a request
// made while it still maps the window, or while another window of ours takes the focus, so the
// request is made again until it holds. Qt goes on reporting a window active for a moment after the
// server moved the focus away (a window hidden and shown again at once), so the server is asked
// too: keys pressed through it go where it says.
bool activateAndWait(QWidget &window);

} // namespace Quillo
