#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Quillo {

// One websocket frame as a client sent it, unmasked.
struct ClientFrame
{
    // 0x0 continuation, 0x1 text, 0x2 binary, 0x8 close.
    int opcode = 0;
    QByteArray payload;
    // The last frame of its message.
    bool final = true;
};

// The server's side of the websocket protocol, as far as the speech service emulators speak it.
namespace WebSocketFraming {

// The close frame payload of code 1000 (normal closure).
inline const QByteArray normalClosure = QByteArray::fromHex("03e8");

// A header's value in an HTTP request's head (case-insensitive name); empty when absent.
QByteArray headerValue(const QByteArray &request, QByteArrayView name);
// "101 Switching Protocols" for an upgrade request's head.
QByteArray upgradeAnswer(const QByteArray &request);
// Takes one whole frame off the front of `bytes`; nothing while the frame is incomplete.
std::optional<ClientFrame> takeFrame(QByteArray &bytes);
// One unmasked, final frame, as a server sends it.
QByteArray serverFrame(int opcode, const QByteArray &payload);
// The code of a close frame's payload; 1005 (no status received) for one without a code.
int closeCode(const QByteArray &payload);

} // namespace WebSocketFraming

} // namespace Quillo
