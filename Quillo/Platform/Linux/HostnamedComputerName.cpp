/*
 * Reads the PrettyHostname property over the system bus and falls back to Qt's machine host name,
 * with each failure on the way reduced to an empty string so that one test covers them.
 */
#include "Platform/Linux/HostnamedComputerName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// hostnamed starts on demand; a system without it must not hold the caller up for long.
constexpr int callTimeoutMilliseconds = 500;

QString prettyHostName()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.hostname1"_s,
        u"/org/freedesktop/hostname1"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    call << u"org.freedesktop.hostname1"_s << u"PrettyHostname"_s;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    // Properties.Get wraps its result in a D-Bus variant, which is opened before the type inside
    // can be checked.
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<QString>())
        return {};
    return value.toString();
}

} // namespace

QString HostnamedComputerName::computerName()
{
    const QString pretty = prettyHostName();
    // Trimming serves the test only: "  " gives the host name, while " Desk " is returned with its
    // spaces.
    return pretty.trimmed().isEmpty() ? QSysInfo::machineHostName() : pretty;
}

} // namespace Quillo
