/*
 * Turns bytes from a client's socket into websocket frames and builds the bytes a server sends
 * back, including the answer to the opening HTTP request. The functions keep no state: the caller
 * owns the receive buffer, and takeFrame() shortens it as frames are taken.
 */
#include "Emulators/WebSocketFraming.h"

#include <QCryptographicHash>
#include <QList>
#include <QtEndian>

namespace Quillo::WebSocketFraming {

QByteArray headerValue(const QByteArray &request, QByteArrayView name)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // Only the first colon separates, so "Host: localhost:80" gives "localhost:80".
    for (const QByteArray &line : request.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray upgradeAnswer(const QByteArray &request)
{
    // The protocol fixes this proof: the client's key exactly as sent, joined to a constant GUID,
    // hashed with SHA-1 and base64-encoded. A client checks it and drops the connection on a
    // mismatch.
    const QByteArray accept = QCryptographicHash::hash(
        headerValue(request, "Sec-WebSocket-Key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
        QCryptographicHash::Sha1)
                                  .toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: "
        + accept + "\r\n\r\n";
}

std::optional<ClientFrame> takeFrame(QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const bool final = (data[0] & 0x80) != 0;
    const int opcode = data[0] & 0x0F;
    const bool masked = (data[1] & 0x80) != 0;
    // Values up to 125 are the length itself; 126 and 127 announce a 16-bit or 64-bit big-endian
    // length. A masked frame with 126 followed by 01 00 has 256 payload bytes, its mask at offset
    // 4 and its payload at 8.
    quint64 length = data[1] & 0x7F;
    qsizetype offset = 2;
    if (length == 126) {
        if (bytes.size() < 4)
            return std::nullopt;
        length = qFromBigEndian<quint16>(data + 2);
        offset = 4;
    } else if (length == 127) {
        if (bytes.size() < 10)
            return std::nullopt;
        length = qFromBigEndian<quint64>(data + 2);
        offset = 10;
    }
    const qsizetype mask = offset;
    if (masked)
        offset += 4;
    if (quint64(bytes.size() - offset) < length)
        return std::nullopt;
    ClientFrame frame {opcode, bytes.mid(offset, qsizetype(length)), final};
    if (masked) {
        // The four mask bytes repeat over the payload. They are read from `bytes`, so this has to
        // come before the frame is removed from it.
        for (qsizetype i = 0; i < frame.payload.size(); ++i)
            frame.payload[i] = char(frame.payload[i] ^ bytes[mask + i % 4]);
    }
    bytes.remove(0, offset + qsizetype(length));
    return frame;
}

QByteArray serverFrame(int opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const auto size = quint64(payload.size());
    // The shortest form that fits is used: 125 bytes take one length byte, while 300 become 126,
    // 01, 2C.
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xFFFF) {
        uchar length[2];
        qToBigEndian(quint16(size), length);
        frame.append(char(126));
        frame.append(reinterpret_cast<const char *>(length), 2);
    } else {
        uchar length[8];
        qToBigEndian(size, length);
        frame.append(char(127));
        frame.append(reinterpret_cast<const char *>(length), 8);
    }
    return frame + payload;
}

int closeCode(const QByteArray &payload)
{
    if (payload.size() < 2)
        return 1005;
    // Any reason text after the two code bytes is ignored.
    return qFromBigEndian<quint16>(payload.constData());
}

} // namespace Quillo::WebSocketFraming
