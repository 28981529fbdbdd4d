#include "Platform/Linux/X11PanelDesktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Quillo {

namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

xcb_connection_t *displayConnection()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A request to the window manager about `window` (EWMH: a client message to the root window).
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
    const std::array<quint32, 5> &data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    xcb_send_event(connection, false, rootWindow(connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

} // namespace

bool X11PanelDesktop::isCompositing() const
{
    xcb_connection_t *connection = displayConnection();
    if (!connection)
        return false;
    // An atom keeps its number for the connection's life: asked once, not at every panel change.
    if (connection != selectionConnection) {
        compositingSelection = internAtom(connection, "_NET_WM_CM_S0");
        selectionConnection = connection;
    }
    const xcb_atom_t selection = compositingSelection;
    if (selection == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void X11PanelDesktop::keepOnAllDesktops(QWindow &window)
{
    xcb_connection_t *connection = displayConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    constexpr quint32 add = 1;
    constexpr quint32 allDesktops = 0xFFFFFFFF;
    constexpr quint32 applicationSource = 1;
    sendToWindowManager(connection, id, internAtom(connection, "_NET_WM_STATE"),
        {add, internAtom(connection, "_NET_WM_STATE_STICKY"), 0, applicationSource, 0});
    sendToWindowManager(connection, id, internAtom(connection, "_NET_WM_DESKTOP"),
        {allDesktops, applicationSource, 0, 0, 0});
    xcb_flush(connection);
}

X11PanelDesktop::~X11PanelDesktop()
{
    if (!followed.isEmpty() && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11PanelDesktop::followFrame(QWindow &window)
{
    xcb_connection_t *connection = displayConnection();
    if (!connection)
        return;
    followed.removeAll(nullptr);
    if (followed.contains(&window))
        return;
    if (followed.isEmpty()) {
        frameExtents = internAtom(connection, "_NET_FRAME_EXTENTS");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    followed.append(&window);
}

bool X11PanelDesktop::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->atom != frameExtents)
        return false;
    for (const QPointer<QWindow> &window : std::as_const(followed)) {
        if (window && xcb_window_t(window->winId()) == change->window) {
            // After the toolkit has taken the event, its frame margins are the new ones.
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    if (window)
                        Q_EMIT frameChanged(window);
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace Quillo
