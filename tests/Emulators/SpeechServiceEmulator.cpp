/*
 * Accepts secure websocket connections on loopback and plays the server's side of a speech
 * session. Bytes go from read() through upgrade() and takeFrame() to receiveFrame(), which joins
 * fragments and hands whole messages to receiveText() or receiveBinary(). A valid start request
 * must come before audio; from then on the owner's script decides the replies. A Session holds the
 * state of one connection, and its record is what connections() copies out. Qt signals and a timer
 * drive the work, so the owner's thread needs a running event loop.
 */
#include "Emulators/SpeechServiceEmulator.h"

#include "Emulators/DevelopmentCertificates.h"
#include "Emulators/WebSocketFraming.h"
#include "Fakes/EventLoop.h"
#include "Support/Clock.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Half a second of 16 kHz mono 16-bit audio.
constexpr qsizetype bytesPerWord = 16000;

const QString servicePath = u"/transcribe-websocket"_s;

// Generous for any upgrade request; bounds a runaway client.
constexpr qsizetype maximumUpgradeRequestSize = 64 * 1024;
// How long the service waits, once it sent its close, for the client to end the connection: a
// client that does not end it is a hang, whatever the machine's speed.
constexpr std::chrono::milliseconds closingLimit = hangLimit;

// The emulator's own refusals all carry one request id, so that tests can name it.
nlohmann::json errorObject(int code, const char *type, const char *message)
{
    return {{"error_code", code}, {"error_type", type}, {"error_message", message},
        {"request_id", "emulator-refusal"}};
}

// An empty array passes, so a context with no terms in its list is accepted.
bool isStringArray(const nlohmann::json &value)
{
    if (!value.is_array())
        return false;
    for (const auto &element : value) {
        if (!element.is_string())
            return false;
    }
    return true;
}

// What the service requires of a start request for 16 kHz mono PCM; nothing when it passes.
std::optional<const char *> startRequestProblem(const nlohmann::json &request, const QString &key)
{
    // A field outside this set refuses the whole request, so a misspelt optional field shows up as
    // an error instead of being ignored.
    static const std::set<std::string> allowed {"api_key", "model", "audio_format", "sample_rate",
        "num_channels", "enable_language_identification", "enable_endpoint_detection",
        "max_endpoint_delay_ms", "context", "translation"};
    if (!request.is_object())
        return "The start request is not a JSON object.";
    for (const auto &[name, value] : request.items()) {
        if (!allowed.contains(name))
            return "The start request has an unknown field.";
    }
    // The presence check comes first because operator[] on a const object must not be given an
    // absent key.
    if (!request.contains("api_key") || request["api_key"] != key.toStdString())
        return "The start request's key does not match the connection's key.";
    if (request.value("model", "") != "stt-rt-v5")
        return "Invalid model specified.";
    // A missing rate or channel count becomes a null value, which equals neither 16000 nor 1 and
    // so fails.
    if (request.value("audio_format", "") != "pcm_s16le"
        || request.value("sample_rate", nlohmann::json()) != 16000
        || request.value("num_channels", nlohmann::json()) != 1)
        return "Invalid audio format.";
    for (const char *flag : {"enable_language_identification", "enable_endpoint_detection"}) {
        if (request.contains(flag) && !request[flag].is_boolean())
            return "A feature flag is not a boolean.";
    }
    if (request.contains("max_endpoint_delay_ms")) {
        const auto &delay = request["max_endpoint_delay_ms"];
        // Both ends are allowed: 500 and 3000 pass, 499 and 3001 do not, and a fraction such as
        // 750.5 fails the integer test.
        if (!delay.is_number_integer() || delay < 500 || delay > 3000)
            return "max_endpoint_delay_ms must be between 500 and 3000.";
    }
    if (request.contains("context")) {
        const auto &context = request["context"];
        // Only the terms are checked; other fields inside the context pass unnoticed.
        if (!context.is_object() || !context.contains("terms") || !isStringArray(context["terms"]))
            return "The context is not valid.";
    }
    if (request.contains("translation")) {
        const auto &translation = request["translation"];
        if (!translation.is_object() || translation.value("type", "") != "one_way"
            || !translation.contains("target_language")
            || !translation["target_language"].is_string())
            return "The translation is not valid.";
    }
    return std::nullopt;
}

// Words after the first carry a leading space, so that joining the token texts gives the sentence:
// "good" and " day" make "good day". A null status leaves the translation field out altogether.
nlohmann::json wordToken(const QString &word, bool first, bool isFinal, const char *status)
{
    nlohmann::json token {
        {"text", ((first ? QString() : u" "_s) + word).toStdString()}, {"is_final", isFinal}};
    if (status != nullptr)
        token["translation_status"] = status;
    return token;
}

} // namespace

QByteArray EmulatedConnection::audio() const
{
    QByteArray bytes;
    // Text frames are skipped, so control messages sent between pieces of audio leave no gap or
    // mark in the result.
    for (const EmulatedFrame &frame : frames) {
        if (frame.kind == EmulatedFrame::Kind::binary)
            bytes += frame.data;
    }
    return bytes;
}

class SpeechServiceEmulator::Server
{
public:
    struct Session
    {
        // Becomes null by itself once the socket is deleted, while the session and its record live
        // on; hence the null checks before use.
        QPointer<QSslSocket> socket;
        EmulatedConnection record;
        QString key;
        // Set once the service has given up on the connection: later messages are still recorded
        // but no longer acted on.
        bool refused = false;
        // Holds back the replies to audio, finalize and end of audio.
        bool silent = false;
        bool translating = false;
        qsizetype audioBytes = 0;
        // How many of the script's words were already sent as final; also the index of the next
        // word to send.
        qsizetype wordsFinal = 0;
        // The upgrade request until its head arrived whole, then the frames not yet whole.
        QByteArray unread;
        bool upgraded = false;
        // The message whose frames are arriving.
        std::optional<EmulatedFrame::Kind> messageKind;
        QByteArray message;
        // These two flags are separate because either side may close first; the closing handshake
        // is complete when both are set.
        bool clientClosed = false;
        bool serviceClosed = false;
    };

    explicit Server(SpeechServiceEmulator &owner) : owner(owner)
    {
        listener.setSslConfiguration(DevelopmentCertificates::shared().serverConfiguration());
        // The owner is the context object here and in the socket connections, so the handlers run
        // in its thread and are dropped with it.
        QObject::connect(
            &listener, &QSslServer::pendingConnectionAvailable, &owner, [this] { acceptAll(); });
        if (!listener.listen(QHostAddress::LocalHost, 0))
            qFatal("SpeechServiceEmulator: cannot listen on 127.0.0.1");
    }

    ~Server()
    {
        for (const auto &session : sessions) {
            if (session->socket) {
                // Signals are cut before abort(), which would otherwise emit disconnected and run
                // a handler that signals through an owner already being destroyed.
                QObject::disconnect(session->socket, nullptr, nullptr, nullptr);
                session->socket->abort();
                // Deleted at once, not later, so that no pending timer or event of the socket can
                // reach a session that is about to go.
                delete session->socket.data();
            }
        }
    }

    void acceptAll()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (auto *socket = static_cast<QSslSocket *>(listener.nextPendingConnection())) {
            auto &session = *sessions.emplace_back(std::make_unique<Session>());
            session.socket = socket;
            QObject::connect(
                socket, &QSslSocket::readyRead, &owner, [this, &session] { read(session); });
            QObject::connect(socket, &QSslSocket::disconnected, &owner, [this, &session] {
                // The record is marked closed before the signal, so a slot calling connections()
                // sees the final state. The socket is deleted later because its own code, and
                // perhaps read(), is still running.
                session.record.isOpen = false;
                if (session.socket)
                    session.socket->deleteLater();
                Q_EMIT owner.connectionClosed();
            });
            // Bytes that arrived before the handler was connected may bring no further readyRead,
            // so they are read here.
            if (socket->bytesAvailable() > 0)
                read(session);
        }
    }

    void read(Session &session)
    {
        session.unread += session.socket->readAll();
        if (!session.upgraded && !upgrade(session))
            return;
        // The state is checked again for each frame because handling one may abort the connection,
        // as the drop conduct does. What is left in the buffer is then not parsed.
        while (session.socket && session.socket->state() == QAbstractSocket::ConnectedState) {
            const auto frame = WebSocketFraming::takeFrame(session.unread);
            if (!frame)
                return;
            // Close frames are handled even after the first, so that repeated ones are counted.
            if (frame->opcode == 0x8)
                receiveClose(session, frame->payload);
            // A client sends nothing after its close frame.
            else if (!session.clientClosed)
                receiveFrame(session, *frame);
        }
    }

    // Answers the upgrade request once its head arrived whole; false while it is incomplete, and
    // when it was refused.
    bool upgrade(Session &session)
    {
        const qsizetype end = session.unread.indexOf("\r\n\r\n");
        if (end < 0) {
            // Without this limit, a client that never ends its head would make the buffer grow
            // forever.
            if (session.unread.size() > maximumUpgradeRequestSize)
                session.socket->abort();
            return false;
        }
        const QByteArray head = session.unread.left(end + 4);
        // Only the head is removed: frames sent right behind it stay in the buffer and are parsed
        // by read() straight away.
        session.unread.remove(0, end + 4);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        // The request line must split into exactly three parts at single spaces, as in "GET /path
        // HTTP/1.1".
        if (requestLine.size() != 3 || requestLine[0] != "GET"
            || WebSocketFraming::headerValue(head, "Upgrade")
                    .compare("websocket", Qt::CaseInsensitive)
                != 0
            || WebSocketFraming::headerValue(head, "Sec-WebSocket-Key").isEmpty()
            || WebSocketFraming::headerValue(head, "Sec-WebSocket-Version") != "13") {
            session.socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
            session.socket->disconnectFromHost();
            return false;
        }
        session.socket->write(WebSocketFraming::upgradeAnswer(head));
        session.upgraded = true;
        session.record.authorization = WebSocketFraming::headerValue(head, "Authorization");
        // Taking the path alone drops a query, so "/transcribe-websocket?a=1" still matches the
        // service path.
        session.record.path = QUrl::fromEncoded(requestLine[1]).path();

        const QByteArray bearer = "Bearer ";
        const QByteArray &authorization = session.record.authorization;
        session.key = QString::fromUtf8(authorization.mid(bearer.size()));
        // A wrong path or key is refused only after the upgrade, because the error object travels
        // in a websocket frame. The result is still true, so that read() goes on and sees the
        // client's close.
        if (session.record.path != servicePath)
            refuse(session, errorObject(404, "not_found", "Unknown path."));
        else if (!authorization.startsWith(bearer) || !keys.contains(session.key))
            refuse(
                session, errorObject(401, "unauthenticated", "The connection's key is not valid."));
        return true;
    }

    // Joins fragments into one message: opcode 1 or 2 starts it and fixes its kind, opcode 0 adds
    // to it, and the final flag delivers it. Other opcodes return early and leave a half-received
    // message untouched, since control frames may come between fragments.
    void receiveFrame(Session &session, const ClientFrame &frame)
    {
        switch (frame.opcode) {
        case 0x0:
            session.message += frame.payload;
            break;
        case 0x1:
        case 0x2:
            session.messageKind
                = frame.opcode == 0x1 ? EmulatedFrame::Kind::text : EmulatedFrame::Kind::binary;
            session.message = frame.payload;
            break;
        default:
            return;
        }
        // A final continuation with no message begun has no kind and is dropped here.
        if (!frame.final || !session.messageKind)
            return;
        // Kind and bytes are moved out before delivery, so the session is ready for the next
        // message.
        const EmulatedFrame::Kind kind = *std::exchange(session.messageKind, std::nullopt);
        if (kind == EmulatedFrame::Kind::text)
            receiveText(session, QString::fromUtf8(std::exchange(session.message, {})));
        else
            receiveBinary(session, std::exchange(session.message, {}));
    }

    // Every close frame is counted. The first is answered with the service's own close, unless
    // the service closed first; then the client is to end the connection.
    void receiveClose(Session &session, const QByteArray &payload)
    {
        ++session.record.closeFrames;
        // Only the first close frame sets the code and may be answered; a second one just raises
        // the count.
        if (std::exchange(session.clientClosed, true))
            return;
        session.record.closeCode = WebSocketFraming::closeCode(payload);
        if (!session.serviceClosed)
            sendClose(session);
    }

    // Sends the service's close and ends the connection itself if the client has not ended it
    // within the closing limit.
    void sendClose(Session &session)
    {
        // Set before writing, because send() and refuse() check it: nothing may follow the
        // service's close frame.
        session.serviceClosed = true;
        session.socket->write(WebSocketFraming::serverFrame(0x8, WebSocketFraming::normalClosure));
        // The socket is the timer's context, so the callback is dropped if the socket is deleted
        // first.
        QTimer::singleShot(closingLimit, session.socket, [&session] {
            if (session.socket && session.record.isOpen) {
                session.record.endedByService = true;
                session.socket->disconnectFromHost();
            }
        });
    }

    void record(Session &session, EmulatedFrame::Kind kind, QByteArray data)
    {
        // The signal goes out before the message is acted on: for a start request, a directly
        // connected slot finds the frame in connections() but startRequest still empty.
        session.record.frames.push_back({kind, std::move(data), SystemClock::shared().uptime()});
        Q_EMIT owner.frameReceived();
    }

    void receiveText(Session &session, const QString &text)
    {
        record(session, EmulatedFrame::Kind::text, text.toUtf8());
        if (session.refused)
            return;
        // Until a start request is accepted, a text message is taken for one, even an empty one,
        // which then fails as not being JSON.
        if (!session.record.startRequest) {
            start(session, text);
            return;
        }
        if (text.isEmpty()) {
            if (!session.silent && owner.script.answerEndOfAudio)
                send(session, {{"tokens", nlohmann::json::array()}, {"finished", true}});
            return;
        }
        // Parsing without exceptions gives a discarded value for malformed text; it is no object,
        // so it ends in the refusal below.
        const auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
        if (message.is_object() && message.value("type", "") == "finalize") {
            if (!session.silent && owner.script.answerFinalize)
                finalize(session);
            return;
        }
        refuse(session, errorObject(400, "invalid_request", "Unknown control message."));
    }

    void start(Session &session, const QString &text)
    {
        const auto request = nlohmann::json::parse(text.toStdString(), nullptr, false);
        if (const auto problem = startRequestProblem(request, session.key)) {
            refuse(session, errorObject(400, "invalid_request", *problem));
            return;
        }
        // Stored before the conduct is applied, so tests can see the accepted request even when
        // the script then sends an error or drops the connection.
        session.record.startRequest = request;
        session.translating = request.contains("translation");

        switch (owner.script.conduct) {
        case Conduct::answer:
            for (const auto &reply : owner.script.repliesAfterStart)
                send(session, reply);
            return;
        case Conduct::staySilent:
            session.silent = true;
            return;
        case Conduct::sendError:
            refuse(session, owner.script.error);
            return;
        case Conduct::drop:
            session.refused = true;
            session.socket->abort();
            return;
        }
    }

    void receiveBinary(Session &session, const QByteArray &bytes)
    {
        record(session, EmulatedFrame::Kind::binary, bytes);
        if (session.refused)
            return;
        if (!session.record.startRequest) {
            refuse(session,
                errorObject(400, "invalid_request", "Audio arrived before the start request."));
            return;
        }
        // Bytes are summed over messages, so the size of the client's chunks does not matter: five
        // messages of 3200 bytes reveal a word just as one of 16000 does.
        session.audioBytes += bytes.size();
        const QStringList &words = owner.script.spokenWords;
        if (session.silent || words.isEmpty())
            return;
        // Capped at the script's length. With three words, 40000 bytes give 40000 / 16000 = 2
        // heard words, and 64000 give 3, not 4.
        const qsizetype heard = std::min(session.audioBytes / bytesPerWord, words.size());
        if (heard > session.wordsFinal)
            revealWords(session, heard, false);
    }

    // Makes the words up to `count` final; the next one, if any, provisional.
    void revealWords(Session &session, qsizetype count, bool finalizing)
    {
        const QStringList &words = owner.script.spokenWords;
        nlohmann::json tokens = nlohmann::json::array();
        const auto appendWords = [&](const char *status, bool upperCase) {
            for (qsizetype i = session.wordsFinal; i < count; ++i) {
                tokens.push_back(
                    wordToken(upperCase ? words[i].toUpper() : words[i], i == 0, true, status));
            }
            if (!finalizing && count < words.size()) {
                tokens.push_back(wordToken(
                    upperCase ? words[count].toUpper() : words[count], count == 0, false, status));
            }
        };
        // When translating, all originals of this reply come first, then the same words in upper
        // case. Both passes read wordsFinal, so it must not change until they are done.
        appendWords(session.translating ? "original" : nullptr, false);
        if (session.translating)
            appendWords("translation", true);
        // The marker goes last, after the remaining words. If none remain, as on a second
        // finalize, it is sent alone.
        if (finalizing)
            tokens.push_back({{"text", "<fin>"}, {"is_final", true}});
        session.wordsFinal = count;
        send(session, {{"tokens", tokens}});
    }

    void finalize(Session &session) { revealWords(session, owner.script.spokenWords.size(), true); }

    // Silently does nothing before the upgrade, after the service's close or once the socket is
    // gone, so callers need not check.
    void send(Session &session, const nlohmann::json &reply)
    {
        if (session.socket && session.upgraded && !session.serviceClosed)
            session.socket->write(
                WebSocketFraming::serverFrame(0x1, QByteArray::fromStdString(reply.dump())));
    }

    // The service's way of refusing: an error object, then its close.
    void refuse(Session &session, const nlohmann::json &error)
    {
        session.refused = true;
        send(session, error);
        if (session.socket && !session.serviceClosed)
            sendClose(session);
    }

    Session *newestOpen()
    {
        // Searched from the back because sessions are added in order of arrival.
        for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
            if ((*it)->record.isOpen && (*it)->socket)
                return it->get();
        }
        return nullptr;
    }

    SpeechServiceEmulator &owner;
    QSslServer listener;
    // Consulted during the upgrade only, so a key added later does not help a connection that was
    // already refused.
    QSet<QString> keys;
    // Held by pointer because signal handlers keep references to sessions, which must not move as
    // the vector grows. Closed sessions stay, so their records remain readable.
    std::vector<std::unique_ptr<Session>> sessions;
};

SpeechServiceEmulator::SpeechServiceEmulator(QObject *parent)
    : QObject(parent), server(std::make_unique<Server>(*this))
{ }

// Defined here, where Server is a complete type, as destroying the unique_ptr requires.
SpeechServiceEmulator::~SpeechServiceEmulator() = default;

QUrl SpeechServiceEmulator::url() const
{
    return QUrl(u"wss://127.0.0.1:%1%2"_s.arg(server->listener.serverPort()).arg(servicePath));
}

QSslConfiguration SpeechServiceEmulator::clientConfiguration()
{
    return DevelopmentCertificates::shared().clientConfiguration();
}

void SpeechServiceEmulator::acceptKey(const QString &key)
{
    server->keys.insert(key);
}

// Returns copies, so a caller must ask again to see frames that arrive later.
std::vector<EmulatedConnection> SpeechServiceEmulator::connections() const
{
    std::vector<EmulatedConnection> records;
    for (const auto &session : server->sessions)
        records.push_back(session->record);
    return records;
}

// Does nothing when no connection is open.
void SpeechServiceEmulator::send(const nlohmann::json &reply)
{
    if (auto *session = server->newestOpen())
        server->send(*session, reply);
}

void SpeechServiceEmulator::dropConnection()
{
    // abort() skips the service's close frame and discards data still waiting to be written.
    if (auto *session = server->newestOpen())
        session->socket->abort();
}

} // namespace Quillo
