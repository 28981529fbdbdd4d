#include "Emulators/SpeechServiceEmulator.h"

#include "Emulators/DevelopmentCertificates.h"
#include "Support/Clock.h"

#include <QHostAddress>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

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

// The emulator's own refusals all carry one request id, so that tests can name it.
nlohmann::json errorObject(int code, const char *type, const char *message)
{
    return {{"error_code", code}, {"error_type", type}, {"error_message", message},
        {"request_id", "emulator-refusal"}};
}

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
    static const std::set<std::string> allowed {"api_key", "model", "audio_format", "sample_rate",
        "num_channels", "enable_language_identification", "enable_endpoint_detection",
        "max_endpoint_delay_ms", "context", "translation"};
    if (!request.is_object())
        return "The start request is not a JSON object.";
    for (const auto &[name, value] : request.items()) {
        if (!allowed.contains(name))
            return "The start request has an unknown field.";
    }
    if (!request.contains("api_key") || request["api_key"] != key.toStdString())
        return "The start request's key does not match the connection's key.";
    if (request.value("model", "") != "stt-rt-v5")
        return "Invalid model specified.";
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
        if (!delay.is_number_integer() || delay < 500 || delay > 3000)
            return "max_endpoint_delay_ms must be between 500 and 3000.";
    }
    if (request.contains("context")) {
        const auto &context = request["context"];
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
        QPointer<QWebSocket> socket;
        EmulatedConnection record;
        QString key;
        bool refused = false;
        bool silent = false;
        bool translating = false;
        qsizetype audioBytes = 0;
        qsizetype wordsFinal = 0;
    };

    explicit Server(SpeechServiceEmulator &owner)
        : owner(owner), listener(u"speech-service-emulator"_s, QWebSocketServer::SecureMode)
    {
        listener.setSslConfiguration(DevelopmentCertificates::shared().serverConfiguration());
        QObject::connect(
            &listener, &QWebSocketServer::newConnection, &owner, [this] { acceptAll(); });
        if (!listener.listen(QHostAddress::LocalHost, 0))
            qFatal("SpeechServiceEmulator: cannot listen on 127.0.0.1");
    }

    ~Server()
    {
        for (const auto &session : sessions) {
            if (session->socket) {
                QObject::disconnect(session->socket, nullptr, nullptr, nullptr);
                session->socket->abort();
                delete session->socket.data();
            }
        }
    }

    void acceptAll()
    {
        while (QWebSocket *socket = listener.nextPendingConnection()) {
            auto &session = *sessions.emplace_back(std::make_unique<Session>());
            session.socket = socket;
            session.record.authorization = socket->request().rawHeader("Authorization");
            session.record.path = socket->requestUrl().path();
            QObject::connect(socket, &QWebSocket::textMessageReceived, &owner,
                [this, &session](const QString &text) { receiveText(session, text); });
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, &owner,
                [this, &session](const QByteArray &bytes) { receiveBinary(session, bytes); });
            QObject::connect(socket, &QWebSocket::disconnected, &owner, [this, &session] {
                session.record.isOpen = false;
                if (session.socket && session.socket->closeCode() != 0)
                    session.record.closeCode = session.socket->closeCode();
                if (session.socket)
                    session.socket->deleteLater();
                Q_EMIT owner.connectionClosed();
            });

            const QByteArray bearer = "Bearer ";
            const QByteArray &authorization = session.record.authorization;
            session.key = QString::fromUtf8(authorization.mid(bearer.size()));
            if (session.record.path != servicePath)
                refuse(session, errorObject(404, "not_found", "Unknown path."));
            else if (!authorization.startsWith(bearer) || !keys.contains(session.key))
                refuse(session,
                    errorObject(401, "unauthenticated", "The connection's key is not valid."));
        }
    }

    void record(Session &session, EmulatedFrame::Kind kind, QByteArray data)
    {
        session.record.frames.push_back({kind, std::move(data), SystemClock::shared().uptime()});
        Q_EMIT owner.frameReceived();
    }

    void receiveText(Session &session, const QString &text)
    {
        record(session, EmulatedFrame::Kind::text, text.toUtf8());
        if (session.refused)
            return;
        if (!session.record.startRequest) {
            start(session, text);
            return;
        }
        if (text.isEmpty()) {
            if (!session.silent && owner.script.answerEndOfAudio)
                send(session, {{"tokens", nlohmann::json::array()}, {"finished", true}});
            return;
        }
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
        session.audioBytes += bytes.size();
        const QStringList &words = owner.script.spokenWords;
        if (session.silent || words.isEmpty())
            return;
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
        appendWords(session.translating ? "original" : nullptr, false);
        if (session.translating)
            appendWords("translation", true);
        if (finalizing)
            tokens.push_back({{"text", "<fin>"}, {"is_final", true}});
        session.wordsFinal = count;
        send(session, {{"tokens", tokens}});
    }

    void finalize(Session &session) { revealWords(session, owner.script.spokenWords.size(), true); }

    void send(Session &session, const nlohmann::json &reply)
    {
        if (session.socket)
            session.socket->sendTextMessage(QString::fromStdString(reply.dump()));
    }

    // The service's way of refusing: an error object, then the end of the connection.
    void refuse(Session &session, const nlohmann::json &error)
    {
        session.refused = true;
        send(session, error);
        if (session.socket)
            session.socket->close(QWebSocketProtocol::CloseCodeNormal);
    }

    Session *newestOpen()
    {
        for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
            if ((*it)->record.isOpen && (*it)->socket)
                return it->get();
        }
        return nullptr;
    }

    SpeechServiceEmulator &owner;
    QWebSocketServer listener;
    QSet<QString> keys;
    std::vector<std::unique_ptr<Session>> sessions;
};

SpeechServiceEmulator::SpeechServiceEmulator(QObject *parent)
    : QObject(parent), server(std::make_unique<Server>(*this))
{ }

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

std::vector<EmulatedConnection> SpeechServiceEmulator::connections() const
{
    std::vector<EmulatedConnection> records;
    for (const auto &session : server->sessions)
        records.push_back(session->record);
    return records;
}

void SpeechServiceEmulator::send(const nlohmann::json &reply)
{
    if (auto *session = server->newestOpen())
        server->send(*session, reply);
}

void SpeechServiceEmulator::dropConnection()
{
    if (auto *session = server->newestOpen())
        session->socket->abort();
}

} // namespace Quillo
