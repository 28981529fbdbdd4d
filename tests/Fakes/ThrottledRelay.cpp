#include "Fakes/ThrottledRelay.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace Quillo {

namespace {

constexpr int ticksPerSecond = 10;

} // namespace

struct ThrottledRelay::Connection
{
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> server = std::make_unique<QTcpSocket>();
};

// The share of a tick is a whole number: 1005 bytes a second gives 100 per tick, and a rate below
// 10 gives 0, which passes nothing until flowFreely().
ThrottledRelay::ThrottledRelay(quint16 serverPort, qint64 bytesPerSecond)
    : serverPort(serverPort), bytesPerTick(bytesPerSecond / ticksPerSecond)
{
    if (!listener.listen(QHostAddress::LocalHost, 0))
        qFatal("ThrottledRelay: cannot listen on 127.0.0.1");
    connect(&listener, &QTcpServer::newConnection, this, &ThrottledRelay::accept);
    connect(&ticks, &QTimer::timeout, this, [this] {
        for (const auto &connection : connections)
            passOn(*connection, stalled ? 0 : bytesPerTick);
    });
    ticks.start(1000 / ticksPerSecond);
}

// A socket destroyed while connected can still emit signals, so the handlers bound to this object
// are cut before its members go.
ThrottledRelay::~ThrottledRelay()
{
    for (const auto &connection : connections) {
        connection->client->disconnect(this);
        connection->server->disconnect(this);
    }
}

void ThrottledRelay::stall()
{
    stalled = true;
}

void ThrottledRelay::flowFreely()
{
    free = true;
    for (const auto &connection : connections) {
        // Zero means no limit to QTcpSocket. Bytes it already holds may bring no further
        // readyRead, so they are passed on here.
        connection->client->setReadBufferSize(0);
        passOn(*connection, 0);
    }
}

void ThrottledRelay::accept()
{
    while (QTcpSocket *client = listener.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->client.reset(client);
        // The listener is the parent of its pending sockets; without this both it and the
        // unique_ptr would delete the socket.
        client->setParent(nullptr);
        // The socket takes no more off the connection than one tick passes on: the rest waits in
        // the kernels.
        if (!free)
            client->setReadBufferSize(bytesPerTick);
        QTcpSocket *server = connection->server.get();
        Connection *relayed = connection.get();
        connect(client, &QTcpSocket::readyRead, this, [this, relayed] {
            if (free)
                passOn(*relayed, 0);
        });
        connect(server, &QTcpSocket::readyRead, this,
            [client, server] { client->write(server->readAll()); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, serverPort);
        connections.push_back(std::move(connection));
    }
}

void ThrottledRelay::passOn(Connection &connection, qint64 limit)
{
    const QByteArray bytes = free ? connection.client->readAll() : connection.client->read(limit);
    if (bytes.isEmpty())
        return;
    connection.server->write(bytes);
    passedOn += bytes.size();
}

} // namespace Quillo
