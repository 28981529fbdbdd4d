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

    // Every event of the application passes here first, like a local event monitor; without an
    // application object nothing can be watched and focus is always drawn.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    else
        focusPresentation.requireVisibleFallback();
    root->installEventFilter(this);
    focusPresentation.handle(WindowFocusEvent::attached);
    applyFocus();
}

bool AppFocusScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == root && event->type() == QEvent::Show) {
        focusPresentation.handle(WindowFocusEvent::attached);
        return false;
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
