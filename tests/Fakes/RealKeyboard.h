#pragma once

#include <Qt>

namespace Quillo {

// Presses keys as the user does: through the X server (XTest) to the window that has the
// keyboard focus, the whole way through the toolkit. Each press returns once this application has
// received the key's release, so that what the key does has happened.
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

private:
    struct Connection;
    Connection *connection;
};

} // namespace Quillo
