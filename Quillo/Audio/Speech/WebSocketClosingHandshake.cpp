#include "Audio/Speech/WebSocketClosingHandshake.h"

#include "Support/LingeringWork.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace Quillo {

namespace {

constexpr int closeOpcode = 0x8;

struct FrameHeader
{
    int opcode = 0;
    qsizetype length = 0;
    quint64 payloadLength = 0;
};

// The header at the front of a service's bytes; nothing while it is incomplete.
std::optional<FrameHeader> frameHeader(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    FrameHeader header {data[0] & 0x0F, 2, quint64(data[1] & 0x7F)};
    if (header.payloadLength == 126) {
        if (bytes.size() < 4)
            return std::nullopt;
        header.payloadLength = qFromBigEndian<quint16>(data + 2);
        header.length = 4;
    } else if (header.payloadLength == 127) {
        if (bytes.size() < 10)
            return std::nullopt;
        header.payloadLength = qFromBigEndian<quint64>(data + 2);
        header.length = 10;
    }
    // A service does not mask its frames; one that does still gets its key skipped.
    if ((data[1] & 0x80) != 0)
        header.length += 4;
    if (bytes.size() < header.length)
        return std::nullopt;
    return header;
}

} // namespace

void WebSocketClosingHandshake::start(
    QWebSocket *webSocket, Clock &clock, std::chrono::nanoseconds limit)
{
    new WebSocketClosingHandshake(*webSocket, clock, limit);
}

WebSocketClosingHandshake::WebSocketClosingHandshake(
    QWebSocket &webSocket, Clock &clock, std::chrono::nanoseconds limit)
    : QObject(QCoreApplication::instance())
    , webSocket(&webSocket)
    , transport(webSocket.findChild<QAbstractSocket *>(QString(), Qt::FindDirectChildrenOnly))
{
    const QAbstractSocket::SocketState state = webSocket.state();
    webSocket.setParent(this);
    if (state != QAbstractSocket::ConnectedState && state != QAbstractSocket::ClosingState) {
        webSocket.abort();
        deleteLater();
        return;
    }
    const auto drop = [this] {
        if (this->webSocket)
            this->webSocket->abort();
        deleteLater();
    };
    connect(&webSocket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    alarm = clock.wakeAfter(limit, drop);
    // A socket that is closing has answered the service's close already; the answer may still
    // be on its way out, and aborting would throw it away.
    if (state == QAbstractSocket::ConnectedState)
        sendClose();
    // A quit lets the handshake end first, and drops the connection at its limit or once the
    // loop has ended: a socket aborted later, from inside the application object's destruction,
    // no longer finds what it needs.
    LingeringWork::shared().add(*this, drop);
}

WebSocketClosingHandshake::~WebSocketClosingHandshake()
{
    if (webSocket) {
        QObject::disconnect(webSocket, nullptr, this, nullptr);
        webSocket->abort();
    }
}

void WebSocketClosingHandshake::sendClose()
{
    // With no TLS socket to write to, the websocket's own close is the one: it closes the TCP
    // connection right after it.
    if (!transport) {
        webSocket->close(QWebSocketProtocol::CloseCodeNormal);
        return;
    }
    // The websocket reads no more: what the service sends from now on is read here, including
    // what has arrived and the websocket has not read yet.
    QObject::disconnect(transport, &QIODevice::readyRead, webSocket, nullptr);
    connect(transport, &QIODevice::readyRead, this, &WebSocketClosingHandshake::read);

    // A client's frame is masked: FIN and the close opcode, the mask bit and a length of 2,
    // the key, then the code in network order, masked with the key.
    const quint32 key = QRandomGenerator::global()->generate();
    uchar maskingKey[4];
    qToUnaligned(key, maskingKey);
    uchar code[2];
    qToBigEndian(quint16(QWebSocketProtocol::CloseCodeNormal), code);
    QByteArray frame;
    frame.append(char(0x88));
    frame.append(char(0x82));
    frame.append(reinterpret_cast<const char *>(maskingKey), 4);
    frame.append(char(code[0] ^ maskingKey[0]));
    frame.append(char(code[1] ^ maskingKey[1]));
    transport->write(frame);
    read();
}

void WebSocketClosingHandshake::read()
{
    if (!transport || transport->state() != QAbstractSocket::ConnectedState)
        return;
    unread += transport->readAll();
    while (true) {
        const auto skipped = qsizetype(std::min(skipping, quint64(unread.size())));
        unread.remove(0, skipped);
        skipping -= skipped;
        if (skipping > 0)
            return;
        const auto header = frameHeader(unread);
        if (!header)
            return;
        if (header->opcode == closeOpcode) {
            // Both closes are sent: the connection ends.
            transport->disconnectFromHost();
            return;
        }
        unread.remove(0, header->length);
        skipping = header->payloadLength;
    }
}

} // namespace Quillo
