/*
 * Talks to the X server and window manager over Qt's own xcb connection: it asks whether a
 * compositing manager runs, asks for windows to be shown on all desktops, and reports changes to
 * their frames. Requests are sent early and their answers collected when needed, so callers seldom
 * wait for the server. The atoms come first, since the other requests are built from them. Without
 * an X connection the public calls do nothing or return false.
 */
#include "Platform/Linux/X11PanelDesktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Quillo {

namespace {

// xcb allocates replies with malloc(), so they must go through free() and not delete.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

// Null without an application or when Qt does not run on X11. The connection belongs to Qt and is
// never closed here.
xcb_connection_t *displayConnection()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// atom() uses the value of an Atom as the index, so this order must match that enum.
constexpr std::array atomNames {"_NET_WM_CM_S0", "_NET_WM_STATE", "_NET_WM_STATE_STICKY",
    "_NET_WM_DESKTOP", "_NET_FRAME_EXTENTS"};

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    // The root of the first screen.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A request to the window manager about `window` (EWMH: a client message to the root window).
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
    const std::array<quint32, 5> &data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    // The data is five 32-bit values, which lets the server swap bytes for a client of another
    // byte order.
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    // Under EWMH this mask, sent to the root window, is what brings the message to the window
    // manager.
    xcb_send_event(connection, false, rootWindow(connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

} // namespace

X11PanelDesktop::X11PanelDesktop() : connection(displayConnection())
{
    if (!connection)
        return;
    for (std::size_t index = 0; index < atomCount; ++index) {
        const char *const name = atomNames[index];
        // Only the sequence number is kept. Sending all the requests before reading an answer
        // costs one round trip instead of one for each atom.
        atomRequests[index]
            = xcb_intern_atom(connection, false, quint16(std::strlen(name)), name).sequence;
    }
    // xcb buffers requests; without the flush they might not leave until something else sends
    // them.
    xcb_flush(connection);
    // The first question about the compositing manager goes out once the atoms have answered,
    // so that the first panel finds its answer arrived.
    QMetaObject::invokeMethod(
        this, [this] { askForCompositingManager(); }, Qt::QueuedConnection);
}

X11PanelDesktop::~X11PanelDesktop()
{
    if (!followed.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (!connection)
        return;
    // The connection outlives this object, so answers nobody will collect must be discarded or
    // they would stay queued in it.
    if (!atomsAnswered) {
        for (const unsigned int request : atomRequests)
            xcb_discard_reply(connection, request);
    }
    if (ownerRequest)
        xcb_discard_reply(connection, *ownerRequest);
}

// The first call waits for the answers to all the atom requests; later calls read the stored
// values. Needs a connection.
quint32 X11PanelDesktop::atom(Atom which) const
{
    static_assert(atomNames.size() == atomCount);
    if (!atomsAnswered) {
        // From here on the destructor must not discard these requests, as their replies are being
        // taken.
        atomsAnswered = true;
        for (std::size_t index = 0; index < atomCount; ++index) {
            const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
                connection, xcb_intern_atom_cookie_t {atomRequests[index]}, nullptr));
            // A failed request leaves XCB_ATOM_NONE, which askForCompositingManager() takes as a
            // reason not to ask.
            atoms[index] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }
    return atoms[std::size_t(which)];
}

void X11PanelDesktop::askForCompositingManager() const
{
    // At most one question is open at a time; its sequence number is the only way to its answer.
    if (ownerRequest)
        return;
    const xcb_atom_t selection = atom(Atom::compositingSelection);
    if (selection == XCB_ATOM_NONE)
        return;
    ownerRequest = xcb_get_selection_owner(connection, selection).sequence;
    xcb_flush(connection);
}

// The first call may wait for the server. Later ones return the newest answer that has arrived, so
// a compositing manager that has just stopped may still be reported once.
bool X11PanelDesktop::isCompositing() const
{
    if (!connection)
        return false;
    askForCompositingManager();
    // Still empty when the selection's atom could not be had.
    if (!ownerRequest)
        return false;
    // The first answer of all is awaited; a later one is taken only if it has arrived, and
    // otherwise the latest answer is returned.
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!compositing)
        reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner_cookie_t {*ownerRequest}, &error);
    else if (!xcb_poll_for_reply(connection, *ownerRequest, &reply, &error))
        return *compositing;
    // The reply or error has been taken, so the request is over. Left set, it would stop the next
    // question from being sent.
    ownerRequest.reset();
    std::free(error);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        static_cast<xcb_get_selection_owner_reply_t *>(reply));
    // An error is no answer: the latest stands.
    if (owner)
        compositing = owner->owner != XCB_WINDOW_NONE;
    // Asked again for the next use: a compositing manager may start or stop meanwhile.
    askForCompositingManager();
    // Without a value only if no question has succeeded yet; the next call then waits again.
    return compositing.value_or(false);
}

void X11PanelDesktop::keepOnAllDesktops(QWindow &window)
{
    if (!connection)
        return;
    // winId() creates the native window if there is none yet.
    const auto id = xcb_window_t(window.winId());
    constexpr quint32 add = 1;
    constexpr quint32 allDesktops = 0xFFFFFFFF;
    constexpr quint32 applicationSource = 1;
    // The fields are the action, up to two states to change (0 for no second one), and the source
    // of the request.
    sendToWindowManager(
        connection, id, atom(Atom::state), {add, atom(Atom::stickyState), 0, applicationSource, 0});
    sendToWindowManager(
        connection, id, atom(Atom::desktop), {allDesktops, applicationSource, 0, 0, 0});
    xcb_flush(connection);
}

void X11PanelDesktop::followFrame(QWindow &window)
{
    if (!connection)
        return;
    // A QPointer turns null when its window is destroyed; such entries are dropped here.
    followed.removeAll(nullptr);
    if (followed.contains(&window))
        return;
    // The filter sees every native event of the application, so it is installed only once there is
    // a window to follow.
    if (followed.isEmpty())
        QCoreApplication::instance()->installNativeEventFilter(this);
    followed.append(&window);
}

bool X11PanelDesktop::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client: 0x9C without it is 0x1C, the number of a
    // property change.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->atom != atom(Atom::frameExtents))
        return false;
    for (const QPointer<QWindow> &window : std::as_const(followed)) {
        if (window && xcb_window_t(window->winId()) == change->window) {
            // After the toolkit has taken the event, its frame margins are the new ones.
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    // The window may be destroyed between the queueing and this call.
                    if (window)
                        Q_EMIT frameChanged(window);
                },
                Qt::QueuedConnection);
        }
    }
    // Never true, which would keep the event from Qt and leave its frame margins outdated.
    return false;
}

} // namespace Quillo
