#pragma once

class QWindow;

namespace Quillo {

// What the desktop offers the floating panels. Main thread only.
class PanelDesktop
{
public:
    virtual ~PanelDesktop() = default;

    // Whether a compositing manager blends translucent windows with what lies below them.
    // Without one a panel cannot fade and shows only the opaque part of what it draws.
    virtual bool isCompositing() const = 0;
    // Keeps a shown window on every virtual desktop.
    virtual void keepOnAllDesktops(QWindow &window) = 0;
};

} // namespace Quillo
