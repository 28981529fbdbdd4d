#pragma once

#include "Views/WindowScope/WindowFocusPresentation.h"
#include "Views/WindowScope/WindowLocalizationPresentation.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace Quillo {

// Wraps the root widget of one window, panel or sheet. Its views take the locale and layout
// direction of the interface language in force, switched in place when the language changes.
// Keyboard focus is drawn only while the user navigates with Tab: Qt's styles draw focus frames
// from the window's Qt::WA_KeyboardFocusChange attribute (QStyle::State_KeyboardFocusChange in
// a style option), so the scope sets that attribute from its WindowFocusPresentation.
// The scope filters only its own window's events: the root's (shown, deactivated) and those of
// the window system's window behind it, through which every key and mouse event of its widgets
// arrives. The application's other events (timers, sockets, other windows) pass no filter of
// ours. The first scope also makes Return and Enter press the focused button, in every window of
// the application (ReturnPressesButtons).
class AppFocusScope : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `root`.
    explicit AppFocusScope(QWidget *root);

    const WindowFocusPresentation &focus() const { return focusPresentation; }
    const WindowLocalizationPresentation &localization() const { return localizationPresentation; }
    // The window system's window whose events are watched; none before the window is made.
    const QWindow *watchedWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLocalization();
    void applyFocus();
    void watchWindowHandle();

    QWidget *root;
    WindowLocalizationPresentation localizationPresentation;
    WindowFocusPresentation focusPresentation;
    // A QWindow; held as a QObject so that this header needs no QtGui.
    QPointer<QObject> watchedHandle;
};

} // namespace Quillo
