/*
 * Runs an HTTPS server on the loopback interface that reads requests, records them, picks a
 * handler by method and path, and sends back whatever reply the handler describes, broken or
 * endless ones included. Bytes from a socket gather in an IncomingRequest until parse finds a
 * whole request; serveNext then logs it, calls dispatch and passes the reply on to be sent at
 * once, after a delay, or once a gate opens. The flags received and answered in that shared state
 * keep one connection to one request at a time and tell an abandoned connection from a finished
 * one. After a reply that keeps the connection open, the state is reset and leftover bytes are
 * parsed as the next request.
 */
#include "Emulators/DevelopmentBackend.h"

#include "Emulators/DevelopmentCertificates.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <map>
#include <memory>
#include <utility>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Generous for any product request (feedback attachments included); bounds a runaway client.
constexpr qsizetype maximumHeaderSize = 64 * 1024;
// Compared with the announced Content-Length, so an oversized request is refused as soon as its
// head is read, before its body is gathered.
constexpr qsizetype maximumBodySize = 64 * 1024 * 1024;

// A status outside the table still gets a phrase, "Status", so a scripted reply may use any number
// and its status line keeps three parts.
QByteArray reasonPhrase(int status)
{
    static const std::map<int, QByteArray> phrases {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {409, "Conflict"},
        {411, "Length Required"},
        {413, "Content Too Large"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    const auto found = phrases.find(status);
    return found != phrases.end() ? found->second : QByteArray("Status");
}

// Applied both to incoming paths and to paths given to handle, so "/terms" and "terms" name the
// same route. Only one slash is removed.
QString routePath(const QString &path)
{
    return path.startsWith(u'/') ? path.mid(1) : path;
}

// Unlike BackendRequest::header, this tells a header with an empty value from one that is absent.
bool hasHeader(const QList<std::pair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One connection's bytes until a whole request has arrived.
struct IncomingRequest
{
    // Bytes not yet consumed; after a complete parse it holds only what follows that request.
    QByteArray buffer;
    // Negative until the blank line is found; from then on the head's length including that blank
    // line, which also tells parse not to read the head again.
    qsizetype headerLength = -1;
    qsizetype contentLength = 0;
    BackendRequest request;
    // Set from the moment a request is complete, or refused, until the state is reset for the next
    // one. While it is set, new bytes are only buffered.
    bool received = false;
    // Stays false for hanging and endless replies, which is how the disconnect handler recognises
    // an abandoned request.
    bool answered = false;
};

// The last three end the connection with a 400, 411 and 413 in that order.
enum class ParseState { incomplete, complete, malformed, lengthRequired, tooLarge };

// Called again whenever more bytes arrive. The head is parsed once and kept in the state; later
// calls only check whether the body is complete.
ParseState parse(IncomingRequest &incoming)
{
    if (incoming.headerLength < 0) {
        const qsizetype end = incoming.buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return incoming.buffer.size() > maximumHeaderSize ? ParseState::tooLarge
                                                              : ParseState::incomplete;
        // The four bytes are the blank line's "\r\n\r\n". For "GET /terms HTTP/1.1" without
        // headers, end is 19 and headerLength 23, so the body would start at byte 23.
        incoming.headerLength = end + 4;
        // Splitting at "\n" leaves a "\r" on the lines, which the trimming below removes.
        const QList<QByteArray> lines = incoming.buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
            return ParseState::malformed;
        BackendRequest &request = incoming.request;
        request.method = requestLine[0];
        const QByteArray &target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        // The query is cut off before decoding, so an encoded "%3F" in the path becomes a question
        // mark of the path and does not start a query.
        request.path
            = routePath(QUrl::fromPercentEncoding(question < 0 ? target : target.left(question)));
        if (question >= 0)
            request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return ParseState::malformed;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Chunked bodies are not decoded here. Without a length the end of the body, and so the
        // start of the next request, could not be told.
        if (hasHeader(request.headers, "Transfer-Encoding"))
            return ParseState::lengthRequired;
        const QByteArray length = request.header("Content-Length");
        if (!length.isEmpty()) {
            bool valid = false;
            incoming.contentLength = length.toLongLong(&valid);
            if (!valid || incoming.contentLength < 0)
                return ParseState::malformed;
            if (incoming.contentLength > maximumBodySize)
                return ParseState::tooLarge;
        }
    }
    if (incoming.buffer.size() - incoming.headerLength < incoming.contentLength)
        return ParseState::incomplete;
    incoming.request.body = incoming.buffer.mid(incoming.headerLength, incoming.contentLength);
    // Whatever the client sent beyond this request stays in the buffer for serveNextOnConnection.
    incoming.buffer.remove(0, incoming.headerLength + incoming.contentLength);
    return ParseState::complete;
}

// Whether the connection may carry another request after this reply: not when the client asked
// to close it, nor after a reply that brings its own length, which may be a wrong one.
bool keepsAlive(const BackendRequest &request, const BackendReply &reply)
{
    return request.header("Connection").compare("close", Qt::CaseInsensitive) != 0
        && !hasHeader(reply.headers, "Content-Length")
        && reply.endless == BackendReply::Endless::no;
}

// The body once more each time the socket has sent everything it was given, until the
// connection ends.
void flood(QSslSocket *socket, const QByteArray &body)
{
    // Both counts must be zero: the first covers plain bytes not yet encrypted, the second
    // encrypted bytes not yet handed to the system. That way at most one copy of the body is
    // queued, however slowly the client reads.
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket, body] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0
            && socket->encryptedBytesToWrite() == 0)
            socket->write(body);
    });
}

// The status line and the reply's own headers.
QByteArray replyHead(const BackendReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // The blank line that ends the head is left to the callers, which still add their length and
    // connection headers.
    return head;
}

void send(QSslSocket *socket, const BackendReply &reply, bool keepAlive)
{
    QByteArray message = replyHead(reply);
    // The connection is announced as closing but not closed here, so the client sees a body that
    // has no end until it gives up.
    if (reply.endless != BackendReply::Endless::no) {
        socket->write(message + "Connection: close\r\n\r\n" + reply.body);
        if (reply.endless == BackendReply::Endless::flood)
            flood(socket, reply.body);
        return;
    }
    // A scripted reply may bring its own, even a wrong one.
    if (!hasHeader(reply.headers, "Content-Length"))
        message += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    message += (keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n")
        + reply.body;
    socket->write(message);
    // Bytes already written are still sent before the connection ends, unlike with abort.
    if (!keepAlive)
        socket->disconnectFromHost();
}

// The three endings differ in what the client sees: abort drops the socket without a TLS goodbye,
// while disconnectFromHost ends TLS first. The linger option must be set before abort, which gives
// up the descriptor.
void hangUp(QSslSocket *socket, BackendReply::HangUp how)
{
    switch (how) {
    case BackendReply::HangUp::no:
        return;
    case BackendReply::HangUp::reset: {
        // Closing a socket that lingers for no time sends a reset instead of a FIN.
        const linger immediately {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
            sizeof immediately);
        socket->abort();
        return;
    }
    case BackendReply::HangUp::drop:
        socket->abort();
        return;
    case BackendReply::HangUp::close:
        socket->disconnectFromHost();
        return;
    }
}

// In PocketBase's shape.
BackendReply plainError(int status)
{
    const std::string message = status == 404 ? "The requested resource wasn't found."
                                              : reasonPhrase(status).toStdString();
    return BackendReply::json(
        status, {{"code", status}, {"message", message}, {"data", nlohmann::json::object()}});
}

} // namespace

QByteArray BackendRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<nlohmann::json> BackendRequest::json() const
{
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    auto parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

BackendReply BackendReply::json(int status, const nlohmann::json &body)
{
    BackendReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    reply.headers.emplaceBack("Content-Type", "application/json");
    return reply;
}

class DevelopmentBackend::Server
{
public:
    explicit Server(DevelopmentBackend &owner) : owner(owner) { }
    // The sockets go with the listener; they must not report back while it is torn down.
    ~Server()
    {
        // Members are destroyed in reverse order of declaration, so the log, routes and counters
        // are gone by the time listener deletes its sockets. A disconnected signal at that point
        // would otherwise run a lambda on a half-destroyed Server.
        for (QSslSocket *socket : listener.findChildren<QSslSocket *>())
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
    }

    void accept()
    {
        // Takes all waiting connections, since several may be pending by the time the signal is
        // handled.
        while (auto *socket = static_cast<QSslSocket *>(listener.nextPendingConnection())) {
            ++accepted;
            // Shared by the lambdas of this connection, so a delayed or gated answer and the
            // disconnect handler look at the same flags.
            auto incoming = std::make_shared<IncomingRequest>();
            QObject::connect(socket, &QSslSocket::readyRead, socket,
                [this, socket, incoming] { read(socket, incoming); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, [this, socket, incoming] {
                if (incoming->received && !incoming->answered) {
                    ++abandoned;
                    Q_EMIT owner.connectionAbandoned();
                }
                socket->deleteLater();
            });
            // Data that arrived before readyRead was connected would raise no signal of its own,
            // so it is read here.
            if (socket->bytesAvailable() > 0)
                read(socket, incoming);
        }
    }

    void read(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state)
    {
        state->buffer += socket->readAll();
        serveNext(socket, state);
    }

    // Requests on one connection are answered one after the other, in order.
    void serveNext(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state)
    {
        IncomingRequest &incoming = *state;
        // A request is still under way; its successor waits in the buffer until the answer resets
        // the state.
        if (incoming.received)
            return;
        switch (parse(incoming)) {
        case ParseState::incomplete:
            return;
        case ParseState::malformed:
            answer(socket, state, plainError(400), false);
            return;
        case ParseState::lengthRequired:
            answer(socket, state, plainError(411), false);
            return;
        case ParseState::tooLarge:
            answer(socket, state, plainError(413), false);
            return;
        case ParseState::complete:
            break;
        }
        incoming.received = true;
        // Logged and announced before the handler runs, so a handler that asks for requests()
        // finds its own request there.
        log.append(incoming.request);
        Q_EMIT owner.requestReceived();
        const BackendReply reply = dispatch(incoming.request);
        // received stays set and answered unset: later requests on this connection are not served,
        // and the client's leaving counts as abandoned.
        if (reply.hang)
            return;
        const bool keepAlive = keepsAlive(incoming.request, reply);
        if (reply.gate && !reply.gate->isOpened() && reply.hangUp != BackendReply::HangUp::no) {
            // Nothing goes out before the hang-up.
            QObject::connect(
                reply.gate.get(), &ReplyGate::opened, socket,
                [this, socket, state, reply, keepAlive] {
                    answerAfterDelay(socket, state, reply, keepAlive);
                },
                Qt::SingleShotConnection);
            return;
        }
        if (reply.gate && !reply.gate->isOpened()) {
            answerOnceOpen(socket, state, reply, keepAlive);
            return;
        }
        answerAfterDelay(socket, state, reply, keepAlive);
    }

    // The head goes out at once, then a blank of the chunked body every second, so that the
    // client's limit on silence never ends a request however long the gate stays shut (a JSON
    // value may follow blanks); the body follows once the gate is open and `delay` has passed.
    void answerOnceOpen(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state,
        const BackendReply &reply, bool keepAlive)
    {
        socket->write(replyHead(reply) + "Transfer-Encoding: chunked\r\n"
            + (keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n"));
        auto *blanks = new QTimer(socket);
        // One chunk: its size in hexadecimal, then a single space as its data.
        QObject::connect(
            blanks, &QTimer::timeout, socket, [socket] { socket->write("1\r\n \r\n"); });
        blanks->start(std::chrono::seconds(1));
        // The timer is stopped first, because a blank after the closing chunk would land in front
        // of the next reply on the connection.
        const auto finish = [this, socket, state, body = reply.body, keepAlive, blanks] {
            blanks->stop();
            blanks->deleteLater();
            if (state->answered || socket->state() != QAbstractSocket::ConnectedState)
                return;
            // The size is in hexadecimal, so a body of 300 bytes is announced as "12c". The chunk
            // of size 0 ends the body.
            socket->write(QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n");
            state->answered = true;
            if (keepAlive)
                serveNextOnConnection(socket, state);
            else
                socket->disconnectFromHost();
        };
        // The delay counts from the opening, not from the request: a gate opened after 5 s with a
        // delay of 200 ms finishes after 5.2 s. The socket is the context of both connection and
        // timer, so neither fires once it is deleted.
        QObject::connect(
            reply.gate.get(), &ReplyGate::opened, socket,
            [socket, finish, delay = reply.delay] { QTimer::singleShot(delay, socket, finish); },
            Qt::SingleShotConnection);
    }

    void answerAfterDelay(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state,
        const BackendReply &reply, bool keepAlive)
    {
        if (reply.delay > std::chrono::milliseconds::zero()) {
            QTimer::singleShot(reply.delay, socket, [this, socket, state, reply, keepAlive] {
                answer(socket, state, reply, keepAlive);
            });
            return;
        }
        answer(socket, state, reply, keepAlive);
    }

    void answer(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state,
        const BackendReply &reply, bool keepAlive)
    {
        IncomingRequest &incoming = *state;
        // The client may have left during a delay or while a gate was shut.
        if (incoming.answered || socket->state() != QAbstractSocket::ConnectedState)
            return;
        // For a refused request serveNext has not set this; without it, further bytes would be
        // parsed and refused again.
        incoming.received = true;
        // Set before the hang-up below, since abort raises disconnected at once and a scripted
        // hang-up must not count as abandoned.
        incoming.answered = reply.endless == BackendReply::Endless::no;
        if (reply.hangUp != BackendReply::HangUp::no) {
            hangUp(socket, reply.hangUp);
            return;
        }
        send(socket, reply, keepAlive);
        if (keepAlive)
            serveNextOnConnection(socket, state);
    }

    void serveNextOnConnection(QSslSocket *socket, const std::shared_ptr<IncomingRequest> &state)
    {
        IncomingRequest &incoming = *state;
        QByteArray rest = std::move(incoming.buffer);
        // Reset in place rather than replaced, because the socket's lambdas hold this same object.
        // The leftover bytes may already contain a whole request, which is then served without
        // waiting for new data.
        incoming = {};
        incoming.buffer = std::move(rest);
        serveNext(socket, state);
    }

    // The handler is called on a copy: it may install or replace routes, its own included.
    BackendReply dispatch(const BackendRequest &request) const
    {
        if (const auto exact = routes.find({request.method, request.path}); exact != routes.end())
            return Handler(exact->second)(request);
        const Handler *best = nullptr;
        qsizetype bestLength = -1;
        for (const auto &[key, handler] : routes) {
            if (key.first != request.method || !key.second.endsWith(u"/*"))
                continue;
            const QStringView prefix = QStringView(key.second).chopped(1);
            if (request.path.startsWith(prefix) && prefix.size() > bestLength) {
                best = &handler;
                bestLength = prefix.size();
            }
        }
        return best ? Handler(*best)(request) : plainError(404);
    }

    DevelopmentBackend &owner;
    QSslServer listener;
    std::map<std::pair<QByteArray, QString>, Handler> routes;
    QList<BackendRequest> log;
    int abandoned = 0;
    int accepted = 0;
};

DevelopmentBackend::DevelopmentBackend(QObject *parent)
    : QObject(parent), server(std::make_unique<Server>(*this))
{
    // The certificate must be set before listening, so that the first connection can already
    // complete its handshake.
    server->listener.setSslConfiguration(DevelopmentCertificates::shared().serverConfiguration());
    connect(&server->listener, &QSslServer::pendingConnectionAvailable, this,
        [this] { server->accept(); });
    // Port 0 lets the system pick a free one, so several backends can run side by side; port()
    // tells which.
    if (!server->listener.listen(QHostAddress::LocalHost, 0))
        qFatal("DevelopmentBackend: cannot listen on 127.0.0.1");
    installProductRoutes(*this);
}

// Defined here because the unique_ptr can only delete Server where that class is complete.
DevelopmentBackend::~DevelopmentBackend() = default;

QString DevelopmentBackend::baseURL() const
{
    return u"https://127.0.0.1:%1/"_s.arg(port());
}

quint16 DevelopmentBackend::port() const
{
    return server->listener.serverPort();
}

QString DevelopmentBackend::caCertificatePath() const
{
    return DevelopmentCertificates::shared().caCertificatePath();
}

CloudSessionConfiguration DevelopmentBackend::sessionConfiguration() const
{
    CloudSessionConfiguration configuration;
    configuration.ssl = DevelopmentCertificates::shared().clientConfiguration();
    return configuration;
}

void DevelopmentBackend::handle(const QByteArray &method, const QString &path, Handler handler)
{
    server->routes.insert_or_assign({method, routePath(path)}, std::move(handler));
}

void DevelopmentBackend::script(const QByteArray &method, const QString &path, BackendReply reply)
{
    // Each request gets a copy of the reply, but the copies share its gate: opening it once
    // releases all requests held by this script.
    handle(method, path, [reply = std::move(reply)](const BackendRequest &) { return reply; });
}

QList<BackendRequest> DevelopmentBackend::requests() const
{
    return server->log;
}

void DevelopmentBackend::clearRequests()
{
    // The connection counters are left as they are.
    server->log.clear();
}

int DevelopmentBackend::abandonedConnections() const
{
    return server->abandoned;
}

int DevelopmentBackend::acceptedConnections() const
{
    return server->accepted;
}

} // namespace Quillo
