#pragma once

#include "Platform/PanelDesktop.h"

#include <QtGlobal>

struct xcb_connection_t;

namespace Quillo {

// Panels on an X11 desktop, over Qt's own display connection: a compositing manager owns the
// selection _NET_WM_CM_S0 (EWMH), and a window is kept on every desktop by asking the window
// manager for _NET_WM_STATE_STICKY and desktop 0xFFFFFFFF. Without an X11 display there is no
// compositing and windows stay as they are.
class X11PanelDesktop final : public PanelDesktop
{
public:
    bool isCompositing() const override;
    void keepOnAllDesktops(QWindow &window) override;

private:
    // The compositing manager's selection atom on the connection it was asked on.
    mutable xcb_connection_t *selectionConnection = nullptr;
    mutable quint32 compositingSelection = 0;
};

} // namespace Quillo
