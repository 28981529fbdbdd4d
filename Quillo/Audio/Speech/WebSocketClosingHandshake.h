#pragma once

#include "Support/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QWebSocket>

#include <chrono>
#include <memory>

class QAbstractSocket;

namespace Quillo {

// Ends a websocket connection its client is done with, as RFC 6455 asks of a client, and then
// frees the websocket: one close frame (code 1000), after which nothing more is sent and the
// connection is only read, until the service's close frame or the end of the stream; then the
// TCP connection is closed. Within a limit, after which the connection is dropped.
//
// QWebSocket cannot do this itself. Its close() closes the TCP connection right after the close
// frame, so the service's last messages and its close reach a closed socket, which the kernel
// answers with a reset; and once it has read the service's close it answers it with a close of
// its own, even after one was sent. So the close frame is written on the TLS socket the websocket
// writes its frames to, behind the frames it wrote before, and from then on the service's frames
// are read from that socket here and skipped: the websocket hears nothing more but that the
// connection ended. Frames are read from where the websocket stopped; should the websocket have
// stopped inside a frame, the service's close goes unnoticed and the end of the stream or the
// limit ends the connection.
class WebSocketClosingHandshake final : public QObject
{
public:
    // Takes `webSocket` over, whatever its parent. One already closing (it answered the
    // service's close) is only waited for until its connection has ended; one neither connected
    // nor closing is dropped at once. A handshake is lingering work: a quit waits for it within
    // its limit, and one still under way when the application's event loop ends drops its
    // connection then, while the application object still exists.
    static void start(QWebSocket *webSocket, Clock &clock, std::chrono::nanoseconds limit);

    // Drops a connection still open before the websocket goes, which would otherwise end it with
    // a close frame of its own.
    ~WebSocketClosingHandshake() override;

private:
    WebSocketClosingHandshake(QWebSocket &webSocket, Clock &clock, std::chrono::nanoseconds limit);

    void sendClose();
    void read();

    QPointer<QWebSocket> webSocket;
    QPointer<QAbstractSocket> transport;
    // Received bytes not yet skipped, and how many more bytes of the current frame to skip.
    QByteArray unread;
    quint64 skipping = 0;
    std::unique_ptr<ClockAlarm> alarm;
};

} // namespace Quillo
