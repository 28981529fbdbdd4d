/*
 * Reduces a window's raw events to the few that matter to focus and keeps one flag from them,
 * whether keyboard focus is shown. An event that maps to nothing leaves the flag as it is.
 */
#include "Views/WindowScope/WindowFocusPresentation.h"

#include <QEvent>
#include <QKeyEvent>

namespace Quillo {

std::optional<WindowFocusEvent> windowFocusEvent(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return WindowFocusEvent::mouseDown;
    case QEvent::WindowDeactivate:
        return WindowFocusEvent::resignedKey;
    case QEvent::KeyPress: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
        // Shift is not among these, so Shift-Tab counts, while Ctrl+Tab yields no focus event.
        const Qt::KeyboardModifiers blocking
            = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        if (tab && !(key.modifiers() & blocking))
            return WindowFocusEvent::tabKeyDown;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void WindowFocusPresentation::handle(WindowFocusEvent event)
{
    // Each event other than Tab hides the focus, unless the fallback was required: from then on no
    // event can hide it.
    setKeyboardNavigation(event == WindowFocusEvent::tabKeyDown || visibleFallback);
}

void WindowFocusPresentation::requireVisibleFallback()
{
    visibleFallback = true;
    setKeyboardNavigation(true);
}

void WindowFocusPresentation::setKeyboardNavigation(bool value)
{
    if (navigation == value)
        return;
    navigation = value;
    Q_EMIT keyboardNavigationChanged(value);
}

} // namespace Quillo
