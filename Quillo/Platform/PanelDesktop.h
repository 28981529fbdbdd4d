#pragma once

#include <QObject>

class QWindow;

namespace Quillo {

// What the desktop offers the floating panels. Main thread only.
class PanelDesktop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a compositing manager blends translucent windows with what lies below them.
    // Without one a panel cannot fade and shows only the opaque part of what it draws.
    virtual bool isCompositing() const = 0;
    // Keeps a shown window on every virtual desktop.
    virtual void keepOnAllDesktops(QWindow &window) = 0;
    // From now on signals frameChanged for `window` whenever the window manager changes what it
    // draws around it (its title bar and borders), which it may tell after the window was last
    // moved, resized or exposed.
    virtual void followFrame(QWindow &window) = 0;

Q_SIGNALS:
    // Once the window's frame margins tell the new frame.
    void frameChanged(QWindow *window);
};

} // namespace Quillo
