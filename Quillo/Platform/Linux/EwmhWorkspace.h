#pragma once

#include "Platform/Workspace.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstddef>

using xcb_connection_t = struct xcb_connection_t;

namespace Quillo {

// The application in front on an X11 desktop: the window manager's active window
// (_NET_ACTIVE_WINDOW), the process that owns it (_NET_WM_PID), named by its window class
// (WM_CLASS), with the process's start time from /proc as its launch date. Opens its own
// connection to the display when made, and again at the next use after the connection broke.
class EwmhWorkspace final : public Workspace
{
public:
    // `displayName` names the X display; empty means there is none.
    explicit EwmhWorkspace(QByteArray displayName = qgetenv("DISPLAY"));
    ~EwmhWorkspace() override;

    EwmhWorkspace(const EwmhWorkspace &) = delete;
    EwmhWorkspace &operator=(const EwmhWorkspace &) = delete;

    // Two round trips on the open connection: the active window, then its process and class.
    std::optional<RunningApplication> frontmostApplication() override;
    // Sends the window manager an activation request (_NET_ACTIVE_WINDOW, as a pager would) for
    // the application's window highest in the stacking order (_NET_CLIENT_LIST_STACKING).
    bool activateApplication(qint64 processId) override;
    // Activates the highest ordinary window of another process in the stacking order, one that
    // is neither minimised nor a panel or the desktop: window managers raise the window they
    // activate, so it is the one that had the focus before this process's.
    bool activateOtherApplication(qint64 processId) override;

    // When process `processId` started, from /proc; none when it is gone.
    static std::optional<QDateTime> launchDate(qint64 processId);

private:
    enum class Atom {
        activeWindow,
        processId,
        clientList,
        windowType,
        normalType,
        dialogType,
        state,
        hiddenState
    };
    static constexpr std::size_t atomCount = 8;

    bool connect();
    void disconnect();
    // The atom's number, its answer awaited only at the first use after connecting.
    quint32 atom(Atom which);
    // The windows of the stacking order, bottom to top.
    QList<quint32> stackedWindows();
    // Not minimised, and of a type the user works in (a normal window or a dialog).
    bool isOrdinaryWindow(quint32 window);
    // Sends the window manager an activation request for `window`.
    bool requestActivation(quint32 window);

    const QByteArray displayName;
    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    // The sequence numbers of the atoms' questions, until their answers are read into `atoms`.
    std::array<unsigned int, atomCount> atomRequests {};
    std::array<quint32, atomCount> atoms {};
    bool atomsAnswered = false;
};

} // namespace Quillo
