#pragma once

#include <Qt>

namespace Quillo {

// Presses keys as the user does: through the X server (XTest) to the window that has the
// keyboard focus, the whole way through the toolkit. Each press returns once a window of this
// application has taken in the key's release (or the press, when that closed the window for
// good), so that what the key does has happened.
class RealKeyboard
{
public:
    RealKeyboard();
    ~RealKeyboard();
    RealKeyboard(const RealKeyboard &) = delete;
    RealKeyboard &operator=(const RealKeyboard &) = delete;

    // Tab, Shift+Tab (Qt::Key_Backtab), Space, Return, Enter (the keypad's), Escape, Up, Down,
    // and the letters W and Q with Ctrl held (`modifiers`). False when the release never reached
    // this application (another window had the focus). A chord with Ctrl returns once the press
    // has reached this application: what it does may close the window that would hear the
    // release.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Alt+Tab, which the window manager answers by activating the next window; true once the
    // server has the keys. The caller waits for the window it expects to become active.
    bool switchWindow();

private:
    struct Connection;
    Connection *connection;
};

} // namespace Quillo
