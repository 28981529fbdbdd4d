#pragma once

#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpSocket;

namespace Quillo {

// A TCP relay on 127.0.0.1 in front of a server on 127.0.0.1, as a slow link between them: what
// a client sends passes on at `bytesPerSecond` of real time, and what the server answers comes
// back at once. Its connections keep the system's own buffers, so that a client's kernel may take
// megabytes of an upload that the relay has not passed on yet.
class ThrottledRelay final : public QObject
{
public:
    ThrottledRelay(quint16 serverPort, qint64 bytesPerSecond);
    ~ThrottledRelay() override;

    quint16 port() const { return listener.serverPort(); }
    // The bytes of the clients passed on to the server so far.
    qint64 relayed() const { return passedOn; }
    // Passes nothing more on.
    void stall();
    // Passes everything on as it comes.
    void flowFreely();

private:
    struct Connection;

    void accept();
    // Up to `limit` bytes of what the client sent, or all of it while flowing freely.
    void passOn(Connection &connection, qint64 limit);

    const quint16 serverPort;
    const qint64 bytesPerTick;
    QTcpServer listener;
    QTimer ticks;
    std::vector<std::unique_ptr<Connection>> connections;
    qint64 passedOn = 0;
    bool stalled = false;
    bool free = false;
};

} // namespace Quillo
