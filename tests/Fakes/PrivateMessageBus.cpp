#include "Fakes/PrivateMessageBus.h"

#include "Fakes/EventLoop.h"

#include <QDBusVariant>

#include <atomic>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

QString uniqueConnectionName(QStringView role)
{
    static std::atomic<int> made = 0;
    return u"private-bus-%1-%2"_s.arg(role).arg(++made);
}

} // namespace

bool PropertyStandIn::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() != u"org.freedesktop.DBus.Properties"_s || message.member() != u"Get"_s)
        return false;
    if (answer == Answer::held)
        held.append(message);
    else
        connection.send(reply(message));
    return true;
}

QDBusMessage PropertyStandIn::reply(const QDBusMessage &call) const
{
    return answer == Answer::error
        ? call.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"refused"_s)
        : call.createReply(QVariant::fromValue(QDBusVariant(value)));
}

PrivateMessageBus::PrivateMessageBus(const QString &service, const QString &path)
    : peerName(uniqueConnectionName(u"peer")), clientName(uniqueConnectionName(u"client"))
{
    daemon.start(
        u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
    // The daemon's first output line is the address to connect to. On a timeout both connections
    // stay null, so isServing() has to be checked before client() is used.
    if (!daemon.waitForReadyRead(hangLimitMsecs))
        return;
    const QString address = QString::fromUtf8(daemon.readLine().trimmed());
    peerConnection
        = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, peerName));
    clientConnection
        = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientName));
    // The object is registered before the name, so whoever sees the name can already call it.
    serving = clientConnection->isConnected()
        && peerConnection->registerVirtualObject(path, &standIn)
        && peerConnection->registerService(service);
}

PrivateMessageBus::~PrivateMessageBus()
{
    // Our handles go first: Qt closes a named connection only once no QDBusConnection refers to
    // it.
    peerConnection.reset();
    clientConnection.reset();
    QDBusConnection::disconnectFromBus(peerName);
    QDBusConnection::disconnectFromBus(clientName);
    daemon.kill();
    daemon.waitForFinished(hangLimitMsecs);
}

void PrivateMessageBus::releaseHeldCalls()
{
    // The list is emptied before the replies go out, so no call is answered twice. With `answer`
    // still held, reply() gives the value.
    for (const QDBusMessage &call : std::exchange(standIn.held, {}))
        peerConnection->send(standIn.reply(call));
}

} // namespace Quillo
