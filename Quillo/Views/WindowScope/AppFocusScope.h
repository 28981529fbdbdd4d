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
class AppFocusScope : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `root`.
    explicit AppFocusScope(QWidget *root);

    const WindowFocusPresentation &focus() const { return focusPresentation; }
    const WindowLocalizationPresentation &localization() const { return localizationPresentation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLocalization();
    void applyFocus();
    bool belongsToWindow(QObject *object) const;

    QWidget *root;
    WindowLocalizationPresentation localizationPresentation;
    WindowFocusPresentation focusPresentation;
};

} // namespace Quillo
