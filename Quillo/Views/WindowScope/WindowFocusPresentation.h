#pragma once

#include <QObject>

#include <optional>

class QEvent;

namespace Quillo {

// What of a window's events decides whether keyboard focus is drawn.
enum class WindowFocusEvent {
    // The window was shown in a scope, or moved into one.
    attached,
    // A press of any mouse button in the window.
    mouseDown,
    // Tab (or Shift-Tab) without Control, Alt or Super.
    tabKeyDown,
    // The window stopped being the active window.
    resignedKey,
};

// The event of `event` that matters to keyboard focus, if any; other key presses matter not.
std::optional<WindowFocusEvent> windowFocusEvent(const QEvent &event);

// Whether one window draws keyboard focus: hidden at first, after a click and when the window
// is deactivated; shown from the next Tab on. With `requiresVisibleFallback` (the window's
// events cannot be watched) focus is always drawn.
class WindowFocusPresentation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool keyboardNavigation() const { return navigation; }
    bool requiresVisibleFallback() const { return visibleFallback; }

    void handle(WindowFocusEvent event);
    void requireVisibleFallback();

Q_SIGNALS:
    void keyboardNavigationChanged(bool keyboardNavigation);

private:
    void setKeyboardNavigation(bool value);

    bool navigation = false;
    bool visibleFallback = false;
};

} // namespace Quillo
