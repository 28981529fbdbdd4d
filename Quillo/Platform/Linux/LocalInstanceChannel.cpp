#include "Platform/Linux/LocalInstanceChannel.h"

#include "Support/Log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int connectTimeoutMS = 2000;
constexpr int replyTimeoutMS = 3000;
// A peer that stalls is dropped, so it cannot hold the running instance's socket.
constexpr int peerTimeoutMS = 5000;
// How often a later start tries again while the lock's holder is not listening.
constexpr int retryIntervalMS = 50;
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

void logUndelivered(QStringView reason)
{
    Log::error(LogCategory::performance,
        LogLine(u"single_instance_request_undelivered").field(u"reason", reason));
}

} // namespace

LocalInstanceChannel::LocalInstanceChannel(QString folder, uid_t user, QObject *parent)
    : QObject(parent), folder(std::move(folder)), user(user)
{ }

LocalInstanceChannel::~LocalInstanceChannel()
{
    // The server removes its socket file as it closes: that happens while the lock is still
    // held, so that it never removes the socket of an instance that started after this one.
    delete server;
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

QString LocalInstanceChannel::socketPath() const
{
    return folder + u"/quillo-instance"_s;
}

QByteArray LocalInstanceChannel::frame(const LaunchRequest &request)
{
    const QByteArray payload = request.encoded();
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

LocalInstanceChannel::Frame LocalInstanceChannel::readFrame(QByteArrayView received)
{
    if (received.size() < 4)
        return {};
    const quint32 size = qFromBigEndian<quint32>(received.data());
    if (size > quint32(maximumRequestBytes))
        return {Frame::State::invalid, {}, 0};
    if (received.size() < 4 + qsizetype(size))
        return {};
    auto request = LaunchRequest::decoded(received.sliced(4, size).toByteArray());
    if (!request)
        return {Frame::State::invalid, {}, 0};
    return {Frame::State::complete, std::move(*request), 4 + qsizetype(size)};
}

LocalInstanceChannel::Claim LocalInstanceChannel::claim(const LaunchRequest &request)
{
    // The kernel frees the lock when its holder ends, however it ends: no lock is ever stale.
    lockDescriptor = ::open(QFile::encodeName(folder + u"/quillo-instance.lock"_s).constData(),
        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockDescriptor < 0) {
        Log::error(LogCategory::performance,
            LogLine(u"single_instance_unavailable").field(u"reason", u"lock"));
        return Claim::unavailable;
    }
    QDeadlineTimer deadline(connectTimeoutMS);
    for (;;) {
        if (::flock(lockDescriptor, LOCK_EX | LOCK_NB) == 0)
            return listen() ? Claim::listening : Claim::unavailable;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            Log::error(LogCategory::performance,
                LogLine(u"single_instance_unavailable").field(u"reason", u"lock"));
            return Claim::unavailable;
        }
        const Delivery delivery = forward(request);
        if (delivery == Delivery::taken)
            return Claim::forwarded;
        if (delivery == Delivery::failed)
            return Claim::undelivered;
        if (deadline.hasExpired()) {
            logUndelivered(u"no_listener");
            return Claim::undelivered;
        }
        // The lock's holder is about to listen, or has just stopped and is about to let go.
        QThread::msleep(retryIntervalMS);
    }
}

LocalInstanceChannel::Delivery LocalInstanceChannel::forward(const LaunchRequest &request)
{
    const auto fail = [](QStringView reason) {
        logUndelivered(reason);
        return Delivery::failed;
    };
    const QByteArray bytes = frame(request);
    if (bytes.size() > 4 + maximumRequestBytes)
        return fail(u"too_large");
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectTimeoutMS)) {
        if (socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError)
            return Delivery::noListener;
        return fail(u"connect");
    }
    if (peerUser(socket) != user)
        return fail(u"peer");
    socket.write(bytes);
    if (!socket.waitForBytesWritten(replyTimeoutMS))
        return fail(u"no_answer");
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(replyTimeoutMS))
            return fail(u"no_answer");
    }
    if (socket.read(1) != QByteArray(1, acknowledgement))
        return fail(u"no_answer");
    return Delivery::taken;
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
    const Frame frame = readFrame(socket->peek(4 + maximumRequestBytes));
    if (frame.state == Frame::State::incomplete)
        return;
    if (frame.state == Frame::State::invalid) {
        socket->abort();
        return;
    }
    socket->skip(frame.length);
    socket->write(QByteArray(1, acknowledgement));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requestReceived(frame.request);
}

} // namespace Quillo
