#include "Platform/Linux/LocalInstanceChannel.h"

#include "Support/Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int connectTimeoutMS = 2000;
constexpr int replyTimeoutMS = 3000;
// A peer that stalls is dropped, so it cannot hold the running instance's socket.
constexpr int peerTimeoutMS = 5000;
// A request is a handful of URLs; anything far larger is not ours.
constexpr quint32 maximumRequestBytes = 64 * 1024;
constexpr char acknowledgement = 'A';

// Whom the peer of a connected socket runs as, read from the kernel.
std::optional<uid_t> peerUser(const QLocalSocket &socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size)
        != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace

LocalInstanceChannel::LocalInstanceChannel(QString folder, uid_t user, QObject *parent)
    : QObject(parent), folder(std::move(folder)), user(user)
{ }

LocalInstanceChannel::~LocalInstanceChannel() = default;

QString LocalInstanceChannel::socketPath() const
{
    return folder + u"/quillo-instance"_s;
}

LocalInstanceChannel::Claim LocalInstanceChannel::claim(const LaunchRequest &request)
{
    // Two starts at once must not both find no instance and take the socket from each other.
    QLockFile lock(folder + u"/quillo-instance.lock"_s);
    if (!lock.tryLock(connectTimeoutMS + replyTimeoutMS)) {
        Log::error(LogCategory::performance,
            LogLine(u"single_instance_unavailable").field(u"reason", u"lock"));
        return Claim::unavailable;
    }
    if (forward(request))
        return Claim::forwarded;
    return listen() ? Claim::listening : Claim::unavailable;
}

bool LocalInstanceChannel::forward(const LaunchRequest &request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMS))
        return false;
    if (peerUser(socket) != user) {
        Log::error(LogCategory::performance, LogLine(u"single_instance_peer_refused"));
        return false;
    }
    const QByteArray payload = request.encoded();
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(payload.size()), frame.data());
    socket.write(frame + payload);
    if (!socket.waitForBytesWritten(replyTimeoutMS))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(replyTimeoutMS))
            return false;
    }
    return socket.read(1) == QByteArray(1, acknowledgement);
}

bool LocalInstanceChannel::listen()
{
    // The lock is held: a socket file left by an instance that is gone can go.
    QLocalServer::removeServer(socketPath());
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        Log::error(LogCategory::performance,
            LogLine(u"single_instance_unavailable").field(u"reason", u"listen"));
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &LocalInstanceChannel::acceptConnections);
    return true;
}

void LocalInstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUser(*socket) != user) {
            Log::error(LogCategory::performance, LogLine(u"single_instance_peer_refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(peerTimeoutMS, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void LocalInstanceChannel::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    const quint32 size = qFromBigEndian<quint32>(socket->peek(4).constData());
    if (size > maximumRequestBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    socket->skip(4);
    const auto request = LaunchRequest::decoded(socket->read(size));
    if (!request) {
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, acknowledgement));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requestReceived(*request);
}

} // namespace Quillo
