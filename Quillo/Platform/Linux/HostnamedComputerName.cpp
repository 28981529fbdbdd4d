#include "Platform/Linux/HostnamedComputerName.h"

#include <QSysInfo>

#include <gio/gio.h>

#include <memory>

namespace Quillo {

namespace {

// hostnamed starts on demand; a system without it must not hold the caller up for long.
constexpr int callTimeoutMilliseconds = 500;

QString prettyHostName()
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!bus)
        return {};
    std::unique_ptr<GDBusConnection, decltype(&g_object_unref)> connection(bus, &g_object_unref);
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.hostname1",
        "/org/freedesktop/hostname1", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.hostname1", "PrettyHostname"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
    if (!reply)
        return {};
    std::unique_ptr<GVariant, decltype(&g_variant_unref)> owned(reply, &g_variant_unref);
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::unique_ptr<GVariant, decltype(&g_variant_unref)> ownedValue(value, &g_variant_unref);
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return {};
    return QString::fromUtf8(g_variant_get_string(value, nullptr));
}

} // namespace

QString HostnamedComputerName::computerName()
{
    const QString pretty = prettyHostName();
    return pretty.trimmed().isEmpty() ? QSysInfo::machineHostName() : pretty;
}

} // namespace Quillo
