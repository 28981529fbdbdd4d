#pragma once

#include "Platform/Workspace.h"

#include <QByteArray>

using xcb_connection_t = struct xcb_connection_t;

namespace Quillo {

// The application in front on an X11 desktop: the window manager's active window
// (_NET_ACTIVE_WINDOW), the process that owns it (_NET_WM_PID), named by its window class
// (WM_CLASS), with the process's start time from /proc as its launch date. Opens its own
// connection to the display on first use, and again after the connection broke.
class EwmhWorkspace final : public Workspace
{
public:
    // `displayName` names the X display; empty means there is none.
    explicit EwmhWorkspace(QByteArray displayName = qgetenv("DISPLAY"));
    ~EwmhWorkspace() override;

    EwmhWorkspace(const EwmhWorkspace &) = delete;
    EwmhWorkspace &operator=(const EwmhWorkspace &) = delete;

    std::optional<RunningApplication> frontmostApplication() override;
    // Sends the window manager an activation request (_NET_ACTIVE_WINDOW, as a pager would) for
    // the application's window highest in the stacking order (_NET_CLIENT_LIST_STACKING).
    bool activateApplication(qint64 processId) override;

    // When process `processId` started, from /proc; none when it is gone.
    static std::optional<QDateTime> launchDate(qint64 processId);

private:
    bool connect();
    void disconnect();

    const QByteArray displayName;
    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    quint32 activeWindowAtom = 0;
    quint32 processIdAtom = 0;
    quint32 clientListAtom = 0;
};

} // namespace Quillo
