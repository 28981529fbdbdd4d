#include "Views/WindowScope/AppFocusScope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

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
    // The root hears its window's activation: Qt passes it on to every visible child.
    root->installEventFilter(this);
    watchApplicationEvents(root->isActiveWindow());
    focusPresentation.handle(WindowFocusEvent::attached);
    applyFocus();
}

void AppFocusScope::watchApplicationEvents(bool watch)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || watch == watchingApplication)
        return;
    // While it is installed, every event of the application passes here first, like a local
    // event monitor.
    watchingApplication = watch;
    if (watch)
        application->installEventFilter(this);
    else
        application->removeEventFilter(this);
}

bool AppFocusScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root) {
        switch (event->type()) {
        case QEvent::Show:
            focusPresentation.handle(WindowFocusEvent::attached);
            watchApplicationEvents(root->isActiveWindow());
            return false;
        case QEvent::WindowActivate:
            watchApplicationEvents(true);
            return false;
        // A hidden root's children hear no deactivation of their window.
        case QEvent::Hide:
            watchApplicationEvents(false);
            return false;
        case QEvent::WindowDeactivate:
            watchApplicationEvents(false);
            break;
        default:
            break;
        }
    }
    const std::optional<WindowFocusEvent> focusEvent = windowFocusEvent(*event);
    if (focusEvent && belongsToWindow(watched)) {
        focusPresentation.handle(*focusEvent);
        applyFocus();
    }
    return false;
}

bool AppFocusScope::belongsToWindow(QObject *object) const
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->window() == root->window();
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
