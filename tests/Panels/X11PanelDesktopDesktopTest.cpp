#include "Platform/Linux/X11PanelDesktop.h"

#include "Fakes/EventLoop.h"

#include <QApplication>
#include <QList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Quillo {
namespace {

// A connection of the test's own to the headless desktop's display, to look at what the window
// manager made of a window and to play a compositing manager.
class DisplayProbe
{
public:
    DisplayProbe() : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~DisplayProbe() { xcb_disconnect(connection); }

    DisplayProbe(const DisplayProbe &) = delete;
    DisplayProbe &operator=(const DisplayProbe &) = delete;

    bool isConnected() const { return !xcb_connection_has_error(connection); }

    xcb_atom_t atom(const char *name)
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                xcb_intern_atom(connection, false, quint16(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The window's property of 32-bit values, as the display holds it now.
    QList<quint32> words(xcb_window_t window, const char *property, xcb_atom_t type)
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                xcb_get_property(connection, false, window, atom(property), type, 0, 64), nullptr),
            &std::free);
        QList<quint32> values;
        if (!reply || reply->format != 32)
            return values;
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        for (int index = 0; index < xcb_get_property_value_length(reply.get()) / 4; ++index)
            values.append(data[index]);
        return values;
    }

    // Takes the compositing manager's selection with a window of its own, as one starting does;
    // a destroyed owner gives it up again.
    void startCompositingManager()
    {
        owner = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    void stopCompositingManager()
    {
        xcb_destroy_window(connection, owner);
        xcb_flush(connection);
    }

private:
    xcb_connection_t *const connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t owner = XCB_WINDOW_NONE;
};

class X11PanelDesktopDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !probe.isConnected())
            GTEST_SKIP() << "needs the headless desktop";
    }

    DisplayProbe probe;
};

// The window manager puts a panel on every desktop when asked right after showing it, and again
// when it is shown anew.
TEST_F(X11PanelDesktopDesktopTest, APanelKeptOnAllDesktopsIsOnEveryDesktopAlsoWhenShownAgain)
{
    X11PanelDesktop desktop;
    QWidget panel;
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel.resize(120, 40);
    panel.show();
    desktop.keepOnAllDesktops(*panel.windowHandle());
    const auto window = xcb_window_t(panel.winId());

    EXPECT_TRUE(processEventsUntil([&] {
        return probe.words(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL)
            == QList<quint32> {0xFFFFFFFF};
    }));

    // Shown again, the window is managed anew.
    panel.hide();
    ASSERT_TRUE(processEventsUntil(
        [&] { return probe.words(window, "WM_STATE", probe.atom("WM_STATE")).value(0) != 1; }));
    panel.show();
    desktop.keepOnAllDesktops(*panel.windowHandle());
    EXPECT_TRUE(processEventsUntil(
        [&] { return probe.words(window, "WM_STATE", probe.atom("WM_STATE")).value(0) == 1; }));
    EXPECT_TRUE(processEventsUntil([&] {
        return probe.words(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL)
            == QList<quint32> {0xFFFFFFFF};
    }));
}

// A compositing manager that starts or stops while the program runs is noticed at a later panel
// change: the answer is not the one of the first question forever.
TEST_F(X11PanelDesktopDesktopTest, ACompositingManagerStartingAndStoppingLaterIsNoticed)
{
    X11PanelDesktop desktop;
    EXPECT_FALSE(desktop.isCompositing()) << "the headless desktop has no compositing manager";

    probe.startCompositingManager();
    EXPECT_TRUE(processEventsUntil([&] { return desktop.isCompositing(); }));

    probe.stopCompositingManager();
    EXPECT_TRUE(processEventsUntil([&] { return !desktop.isCompositing(); }));
}

} // namespace
} // namespace Quillo
