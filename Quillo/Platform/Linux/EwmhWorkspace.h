#pragma once

#include "Platform/Workspace.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

class QSocketNotifier;

using xcb_connection_t = struct xcb_connection_t;

namespace Quillo {

// The application in front on an X11 desktop: the window manager's active window
// (_NET_ACTIVE_WINDOW), the process that owns it (_NET_WM_PID), named by its window class
// (WM_CLASS), with the process's start time from /proc as its launch date. Opens its own
// connection to the display when made, and again at the next use after the connection broke.
//
// The application in front is followed ahead of any question: the connection watches the root
// window's active window and that window's process and class, and reads them again as they
// change, on the event loop's turns. Asking for it answers what is known without a round trip;
// only while a change is still being read does it wait for the server, up to `readLimit`.
class EwmhWorkspace final : public Workspace
{
public:
    // `displayName` names the X display; empty means there is none.
    explicit EwmhWorkspace(QByteArray displayName = qgetenv("DISPLAY"));
    ~EwmhWorkspace() override;

    EwmhWorkspace(const EwmhWorkspace &) = delete;
    EwmhWorkspace &operator=(const EwmhWorkspace &) = delete;

    // What the connection has followed; when a change is still being read, waits for it at most
    // `readLimit` and answers none when it has not arrived by then, to be asked again later.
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

    // How long a question waits for an active window that changed and has not been read yet:
    // the server answers within milliseconds unless another client holds it, or the machine is
    // loaded far beyond its cores.
    static constexpr std::chrono::milliseconds readLimit {1000};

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

    // The questions about the window in front that are on their way: the active window, then
    // that window's process and class.
    struct FrontQuestions
    {
        std::optional<unsigned int> activeWindow;
        std::optional<unsigned int> processId;
        std::optional<unsigned int> windowClass;
    };

    bool connect();
    void disconnect();
    // The atom's number, its answer awaited only at the first use after connecting.
    quint32 atom(Atom which);
    // Takes in whatever the server has sent, without waiting: the atoms' answers, the changes
    // of the active window and the answers about it. Asks the next questions they call for.
    void takeAnswers();
    void handleEvent(const void *event);
    void askActiveWindow();
    void askAboutWindow();
    void forgetQuestions();
    // Waits until the application in front is known, `readLimit` at most.
    void awaitFront();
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
    std::array<bool, atomCount> atomAnswered {};
    bool atomsAnswered = false;
    std::unique_ptr<QSocketNotifier> notifier;
    FrontQuestions questions;
    // The active window whose property changes the connection receives.
    quint32 watchedWindow = 0;
    // The application in front as last read; unset while a change is being read.
    std::optional<std::optional<RunningApplication>> front;
};

} // namespace Quillo
