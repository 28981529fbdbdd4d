#include "Views/WindowScope/AppFocusScope.h"

#include "Views/WindowScope/ReturnPressesButtons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace Quillo {

AppFocusScope::AppFocusScope(QWidget *root) : QObject(root), root(root)
{
    connect(&localizationPresentation, &WindowLocalizationPresentation::snapshotChanged, this,
        &AppFocusScope::applyLocalization);
    connect(&focusPresentation, &WindowFocusPresentation::keyboardNavigationChanged, this,
        &AppFocusScope::applyFocus);
    applyLocalization();

    // Without an application object nothing can be watched and focus is always drawn.
    if (!QCoreApplication::instance())
        focusPresentation.requireVisibleFallback();
    ReturnPressesButtons::install();
    // The root hears its window's activation: Qt passes it on to every visible child.
    root->installEventFilter(this);
    watchWindowHandle();
    focusPresentation.handle(WindowFocusEvent::attached);
    applyFocus();
}

const QWindow *AppFocusScope::watchedWindow() const
{
    return static_cast<const QWindow *>(watchedHandle.data());
}

// The window system's window is made when the widget's window is first shown, and made anew
// when the widget moves to another window.
void AppFocusScope::watchWindowHandle()
{
    QWindow *handle = root->window()->windowHandle();
    if (handle == watchedHandle)
        return;
    if (watchedHandle)
        watchedHandle->removeEventFilter(this);
    watchedHandle = handle;
    if (handle)
        handle->installEventFilter(this);
}

bool AppFocusScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root) {
        if (event->type() == QEvent::Show) {
            watchWindowHandle();
            focusPresentation.handle(WindowFocusEvent::attached);
        }
        // The root's key and mouse events came through the window too, which already told.
        if (event->type() != QEvent::WindowDeactivate)
            return false;
    }
    if (const std::optional<WindowFocusEvent> focusEvent = windowFocusEvent(*event)) {
        focusPresentation.handle(*focusEvent);
        applyFocus();
    }
    return false;
}

void AppFocusScope::applyLocalization()
{
    const AppLocalizationSnapshot &snapshot = localizationPresentation.snapshot();
    root->setLocale(snapshot.locale);
    root->setLayoutDirection(snapshot.layoutDirection);
}

void AppFocusScope::applyFocus()
{
    QWidget *window = root->window();
    const bool shown = focusPresentation.keyboardNavigation();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    window->update();
}

} // namespace Quillo
