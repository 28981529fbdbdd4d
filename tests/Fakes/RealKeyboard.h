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

    // Tab, Shift+Tab (Qt::Key_Backtab), Space, Return, Escape, Up, Down. False when the release
    // never reached this application (another window had the focus).
    bool press(Qt::Key key);

private:
    struct Connection;
    Connection *connection;
};

} // namespace Quillo
