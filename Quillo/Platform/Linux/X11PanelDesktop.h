#pragma once

#include "Platform/PanelDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>
#include <QWindow>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>

struct xcb_connection_t;

namespace Quillo {

// Panels on an X11 desktop, over Qt's own display connection: a compositing manager owns the
// selection _NET_WM_CM_S0 (EWMH), a window is kept on every desktop by asking the window
// manager for _NET_WM_STATE_STICKY and desktop 0xFFFFFFFF, and a frame change is the window
// manager's new _NET_FRAME_EXTENTS on the window (which the toolkit reads again when asked for
// the frame margins). Without an X11 display there is no compositing and windows stay as they
// are.
//
// Nothing here waits for the display at a panel change: the atoms are asked for when the desktop
// is made, and the compositing manager's presence is the latest answer received, asked again
// after every use. Only the first use of all, without any answer yet, waits for one.
class X11PanelDesktop final
    : public PanelDesktop
    , private QAbstractNativeEventFilter
{
public:
    X11PanelDesktop();
    ~X11PanelDesktop() override;

    X11PanelDesktop(const X11PanelDesktop &) = delete;
    X11PanelDesktop &operator=(const X11PanelDesktop &) = delete;

    bool isCompositing() const override;
    void keepOnAllDesktops(QWindow &window) override;
    void followFrame(QWindow &window) override;

private:
    enum class Atom { compositingSelection, state, stickyState, desktop, frameExtents };
    static constexpr std::size_t atomCount = 5;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;
    // The atom's number, its answer awaited only at the first use.
    quint32 atom(Atom which) const;
    // Asks who owns the compositing manager's selection, unless a question is already out.
    void askForCompositingManager() const;

    xcb_connection_t *const connection;
    // The sequence numbers of the atoms' questions, until their answers are read into `atoms`.
    std::array<unsigned int, atomCount> atomRequests {};
    mutable std::array<quint32, atomCount> atoms {};
    mutable bool atomsAnswered = false;
    // The question about the selection's owner still unanswered, by its sequence number.
    mutable std::optional<unsigned int> ownerRequest;
    mutable std::optional<bool> compositing;
    QList<QPointer<QWindow>> followed;
};

} // namespace Quillo
