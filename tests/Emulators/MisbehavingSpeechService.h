#pragma once

#include "Emulators/WebSocketFraming.h"

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace Quillo {

// A speech service that fails at the connection itself, where SpeechServiceEmulator always
// behaves: it serves "wss://127.0.0.1:<port>/transcribe-websocket" with the development CA's
// certificate and speaks just enough HTTP and websocket framing to misbehave.
//
// It advertises small TCP segments and a small receive window, and gives a client of this process
// a small fixed send buffer, so that the kernels on both sides hold only a few tens of kilobytes
// of what the client sends once the service stops reading, however the system tuned earlier
// connections: audio beyond that waits in the client.
class MisbehavingSpeechService final : public QTcpServer
{
    Q_OBJECT

public:
    enum class Conduct {
        // Accepts the TCP connection and never sends a byte, not even its part of the TLS
        // handshake.
        staySilent,
        // Completes the TLS handshake, reads the upgrade request and never answers it.
        ignoreUpgrade,
        // Answers the upgrade request with "401 Unauthorized" and closes the connection.
        refuseUpgrade,
        // Completes the upgrade, then reads nothing until resumeReading().
        stopReadingAfterUpgrade,
        // Completes the upgrade and reads every frame. The client's close is answered as the
        // real service ends a stream that the client closes first: its last result and its own
        // close frame arrive just after the client's close, then it ends the connection.
        answerCloseLate,
    };

    explicit MisbehavingSpeechService(Conduct conduct, QObject *parent = nullptr);
    ~MisbehavingSpeechService() override;

    QUrl url() const;

    // The newest connection: its upgrade request once it arrived whole (empty before), and
    // whether it is still open.
    QByteArray upgradeRequest() const;
    bool isOpen() const;
    // Reads the newest connection again, from where it stopped, and keeps reading it.
    void resumeReading();
    // Ends the newest connection as the real service ends a stream: its last result, then a
    // close frame of code 1000 before the client sent one; the client's close is still read.
    void closeFirst(const QByteArray &lastResult);
    // The whole frames the newest connection received after the upgrade, in order. A close frame
    // is answered by closing the connection (late, by answerCloseLate).
    std::vector<ClientFrame> frames() const;
    // The close code the service records for the newest connection once it ended: the client's
    // code when the client's close frame arrived and the client ended the stream only after the
    // service had sent its close or ended the connection itself; 1006 (abnormal closure)
    // otherwise. Nothing while the connection is open.
    std::optional<int> closeCode() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;

    void read(Connection &connection);

    const Conduct conduct;
    std::vector<std::unique_ptr<Connection>> connections;
};

// The payloads of the binary frames, in order.
QByteArray binaryPayloads(const std::vector<ClientFrame> &frames);

} // namespace Quillo
