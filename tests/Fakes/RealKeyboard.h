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
    // The same keys, and Alt held (`modifiers`), for whoever takes them: another application, the
    // window manager (Alt+Tab gives the focus to the next window in its focus order once Alt is
    // up), or a control of ours that grabs what follows. Returns once the X server has had them,
    // before whoever takes them has acted (an Alt chord once the window manager has read it): the
    // caller waits for the outcome. False without a display, or when the window manager never
    // answered.
    bool pressThroughServer(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    // Sends the key with its modifiers held through the server; false without a display, for a
    // key not named above, or when the window manager never took an Alt chord.
    bool send(Qt::Key key, Qt::KeyboardModifiers modifiers);

    struct Connection;
    Connection *connection;
};

// Waits until the window manager has handled every event the X server gave it so far: it answers
// a request for the frame extents of a window (EWMH) in the order of its events. False when it
// never answered.
bool windowManagerCaughtUp();

} // namespace Quillo
