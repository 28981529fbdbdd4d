#pragma once

#include "Platform/PanelDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>
#include <QWindow>

struct xcb_connection_t;

namespace Quillo {

// Panels on an X11 desktop, over Qt's own display connection: a compositing manager owns the
// selection _NET_WM_CM_S0 (EWMH), and a window is kept on every desktop by asking the window
// manager for _NET_WM_STATE_STICKY and desktop 0xFFFFFFFF, and a frame change is the window
// manager's new _NET_FRAME_EXTENTS on the window (which the toolkit reads again when asked for
// the frame margins). Without an X11 display there is no compositing and windows stay as they
// are.
class X11PanelDesktop final
    : public PanelDesktop
    , private QAbstractNativeEventFilter
{
public:
    ~X11PanelDesktop() override;

    bool isCompositing() const override;
    void keepOnAllDesktops(QWindow &window) override;
    void followFrame(QWindow &window) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

    QList<QPointer<QWindow>> followed;
    quint32 frameExtents = 0;

    // The compositing manager's selection atom on the connection it was asked on.
    mutable xcb_connection_t *selectionConnection = nullptr;
    mutable quint32 compositingSelection = 0;
};

} // namespace Quillo
