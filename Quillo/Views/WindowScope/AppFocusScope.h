#pragma once

#include "Views/WindowScope/WindowFocusPresentation.h"
#include "Views/WindowScope/WindowLocalizationPresentation.h"

#include <QObject>

class QWidget;

namespace Quillo {

// Wraps the root widget of one window, panel or sheet. Its views take the locale and layout
// direction of the interface language in force, switched in place when the language changes.
// Keyboard focus is drawn only while the user navigates with Tab: Qt's styles draw focus frames
// from the window's Qt::WA_KeyboardFocusChange attribute (QStyle::State_KeyboardFocusChange in
// a style option), so the scope sets that attribute from its WindowFocusPresentation.
// The scope watches the application's events only while its window is the active one: Tab
// reaches no other window, and an inactive window draws no focus already, so the events of a
// waiting program pass no filter of ours.
class AppFocusScope : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `root`.
    explicit AppFocusScope(QWidget *root);

    const WindowFocusPresentation &focus() const { return focusPresentation; }
    const WindowLocalizationPresentation &localization() const { return localizationPresentation; }
    bool isWatchingApplicationEvents() const { return watchingApplication; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLocalization();
    void applyFocus();
    bool belongsToWindow(QObject *object) const;
    void watchApplicationEvents(bool watch);

    QWidget *root;
    WindowLocalizationPresentation localizationPresentation;
    WindowFocusPresentation focusPresentation;
    bool watchingApplication = false;
};

} // namespace Quillo
