#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace Quillo {

// One websocket frame as the emulator received it.
struct EmulatedFrame
{
    enum class Kind { text, binary };

    Kind kind = Kind::text;
    QByteArray data;
    // Real uptime when it arrived.
    std::chrono::nanoseconds receivedAt {0};
};

// One client connection, as recorded.
struct EmulatedConnection
{
    // The "Authorization" value of the upgrade request (a secret of the test's own making).
    QByteArray authorization;
    QString path;
    std::vector<EmulatedFrame> frames;
    // The accepted start request.
    std::optional<nlohmann::json> startRequest;
    // The code of the client's close frame, once it arrived.
    std::optional<int> closeCode;
    // Close frames the client sent: one, the last thing a client sends, in a connection it
    // closed.
    int closeFrames = 0;
    bool isOpen = true;
    // The service ended the connection itself, the client having left it open after the close.
    bool endedByService = false;

    // The binary frames' bytes, in order.
    QByteArray audio() const;
};

// The realtime speech service for tests and for running the program locally: a secure websocket
// server on 127.0.0.1 (the development CA's certificate) speaking the service's realtime
// protocol. A connection must send "Authorization: Bearer <key>" with an accepted key and then
// a valid start request naming the same key; the emulator then answers audio with token
// replies, the finalize request with a final "<fin>", and the empty text frame with
// {"finished": true}. Refusals are error objects followed by a close, as the service does.
// Every frame is recorded. A client's close is answered with the service's; once it sent its
// close, the service reads on until the client ends the connection (or the tests' hang limit
// passed), so that whatever a client sends after its close frame is seen.
class SpeechServiceEmulator : public QObject
{
    Q_OBJECT

public:
    // What happens after an accepted start request.
    enum class Conduct {
        answer,
        // Nothing is ever sent back.
        staySilent,
        // `error` is sent, then the connection is closed.
        sendError,
        // The connection is dropped without a closing handshake.
        drop,
    };

    struct Script
    {
        Conduct conduct = Conduct::answer;
        nlohmann::json error = {{"error_code", 503}, {"error_type", "service_unavailable"},
            {"error_message", "Cannot continue request."}, {"request_id", "emulated-request"}};
        // Sent one by one right after the start request was accepted.
        std::vector<nlohmann::json> repliesAfterStart;
        // Words "recognised" from the audio, one more every half second of audio received,
        // the rest at the finalize request; a translation repeats them in upper case.
        QStringList spokenWords;
        bool answerFinalize = true;
        bool answerEndOfAudio = true;
    };

    // Listens on 127.0.0.1 on a port chosen by the system.
    explicit SpeechServiceEmulator(QObject *parent = nullptr);
    ~SpeechServiceEmulator() override;

    // "wss://127.0.0.1:<port>/transcribe-websocket".
    QUrl url() const;
    // The default configuration with the development CA trusted as well.
    static QSslConfiguration clientConfiguration();

    // Keys the service accepts; DevelopmentSpeechKeys::keyIssued connects here.
    void acceptKey(const QString &key);

    Script script;

    // Every connection so far, oldest first.
    std::vector<EmulatedConnection> connections() const;
    // Sends a text frame to the newest open connection.
    void send(const nlohmann::json &reply);
    // Drops the newest open connection without a closing handshake.
    void dropConnection();

Q_SIGNALS:
    void frameReceived();
    void connectionClosed();

private:
    class Server;
    std::unique_ptr<Server> server;
};

} // namespace Quillo
