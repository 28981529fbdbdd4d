#include "Platform/Linux/AtspiAccessibilityPermission.h"

#include <atomic>
#include <thread>

#include <gio/gio.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace Quillo {
namespace {

constexpr char busName[] = "org.a11y.Bus";
constexpr char busPath[] = "/org/a11y/bus";
constexpr char statusInterface[] = "org.a11y.Status";
constexpr char enabledProperty[] = "IsEnabled";

bool offersInputExtensions(const QByteArray &displayName)
{
    // Xlib would fall back to $DISPLAY for an empty name.
    if (displayName.isEmpty())
        return false;
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
    const bool hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor);
    bool hasXInput2 = false;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        int xiMajor = 2, xiMinor = 0;
        hasXInput2 = XIQueryVersion(display, &xiMajor, &xiMinor) == Success;
    }
    XCloseDisplay(display);
    return hasXTest && hasXInput2;
}

} // namespace

// A proxy of the AT-SPI status whose property cache a private GLib context keeps current; the
// context runs on its own thread, so nothing depends on who iterates the default context. The
// proxy's change signals (a new value, the bus gaining or losing its owner) store the status in
// an atomic flag, so asking costs a load.
class AtspiAccessibilityPermission::StatusWatcher
{
public:
    StatusWatcher()
    {
        // The proxy delivers its change signals to the context that is the thread default while
        // it is made. It does not start the bus on its own: probing leaves the session as it is.
        g_main_context_push_thread_default(context);
        proxy = g_dbus_proxy_new_for_bus_sync(G_BUS_TYPE_SESSION,
            G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, busName, busPath, statusInterface,
            nullptr, nullptr);
        g_main_context_pop_thread_default(context);
        if (proxy) {
            // The proxy drops its cache when the owner goes away, and loads it before it tells
            // of a new owner.
            g_signal_connect_swapped(
                proxy, "g-properties-changed", G_CALLBACK(&StatusWatcher::refresh), this);
            g_signal_connect_swapped(
                proxy, "notify::g-name-owner", G_CALLBACK(&StatusWatcher::refresh), this);
            refresh(this);
        }
        thread = std::thread([this] {
            g_main_context_push_thread_default(context);
            while (!stopping.load())
                g_main_context_iteration(context, TRUE);
            g_main_context_pop_thread_default(context);
        });
    }

    ~StatusWatcher()
    {
        stopping = true;
        g_main_context_wakeup(context);
        thread.join();
        if (proxy) {
            g_signal_handlers_disconnect_by_data(proxy, this);
            g_object_unref(proxy);
        }
        // The proxy's signal subscriptions are released by callbacks queued on its context,
        // which no thread iterates any more: run them here, or they leak.
        while (g_main_context_iteration(context, FALSE)) { }
        g_main_context_unref(context);
    }

    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }

    void enable()
    {
        if (!proxy)
            return;
        // Without a reply handler the call goes out as "no reply expected": nothing waits.
        g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), busName, busPath,
            "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", statusInterface, enabledProperty, g_variant_new_boolean(TRUE)),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

private:
    // Unset while the bus has no owner.
    static void refresh(StatusWatcher *watcher)
    {
        GVariant *value = g_dbus_proxy_get_cached_property(watcher->proxy, enabledProperty);
        const bool isSet = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)
            && g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        watcher->enabled.store(isSet, std::memory_order_relaxed);
    }

    GMainContext *const context = g_main_context_new();
    GDBusProxy *proxy = nullptr;
    std::atomic<bool> enabled = false;
    std::atomic<bool> stopping = false;
    std::thread thread;
};

AtspiAccessibilityPermission::AtspiAccessibilityPermission(const QByteArray &displayName)
    : displayOffersInputExtensions(offersInputExtensions(displayName))
    , status(std::make_unique<StatusWatcher>())
{ }

AtspiAccessibilityPermission::~AtspiAccessibilityPermission() = default;

bool AtspiAccessibilityPermission::isGranted() const
{
    return displayOffersInputExtensions && status->isEnabled();
}

void AtspiAccessibilityPermission::request()
{
    status->enable();
}

} // namespace Quillo
