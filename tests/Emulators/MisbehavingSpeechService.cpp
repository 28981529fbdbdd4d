/*
 * Plays a speech service that departs from normal behaviour in one way, fixed by the conduct given
 * at construction. It handles the WebSocket upgrade and frames by hand on its own sockets, since a
 * regular server would not allow this. Each client gets a Connection: read first gathers the HTTP
 * upgrade request, acts on the conduct, and from then on collects frames. The public methods look
 * at the latest connection only, and tests use resumeReading and closeFirst to move it on.
 */
#include "Emulators/MisbehavingSpeechService.h"

#include "Emulators/DevelopmentCertificates.h"
#include "Emulators/SmallBufferListener.h"
#include "Emulators/WebSocketFraming.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

// What answerCloseLate sends before its close.
const QByteArray lateLastResult
    = R"({"tokens":[{"text":"<fin>","is_final":true}],"finished":true})";

// How long after the client's close the late answer leaves.
constexpr auto lateAnswerDelay = 50ms;

} // namespace

// The state of one client. It is allocated on its own and kept as long as the service, because the
// socket's handlers hold references to it that must survive growth of the connections list.
struct MisbehavingSpeechService::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray request;
    bool upgraded = false;
    bool reading = true;
    bool open = true;
    // The service sent its close frame or ended the connection itself.
    bool serviceEnded = false;
    // The connection ended before the service did either.
    bool clientEndedFirst = false;
    // Set by the client's first close frame; later close frames are ignored because it is set.
    std::optional<int> clientCloseCode;
    // Received bytes that do not yet make up a whole frame.
    QByteArray unframed;
    std::vector<ClientFrame> frames;
};

MisbehavingSpeechService::MisbehavingSpeechService(Conduct conduct, QObject *parent)
    : QTcpServer(parent), conduct(conduct)
{
    const int listener = smallBufferListener();
    if (listener < 0 || !setSocketDescriptor(listener))
        qFatal("MisbehavingSpeechService: cannot listen on 127.0.0.1");
}

// The sockets are children of this object and outlive the connections member. Their handlers are
// cut off first, as abort emits disconnected and a handler would otherwise write to a Connection
// during teardown.
MisbehavingSpeechService::~MisbehavingSpeechService()
{
    for (const auto &connection : connections) {
        if (connection->socket) {
            QObject::disconnect(connection->socket, nullptr, this, nullptr);
            connection->socket->abort();
        }
    }
}

QUrl MisbehavingSpeechService::url() const
{
    return QUrl(u"wss://127.0.0.1:%1/transcribe-websocket"_s.arg(serverPort()));
}

// Empty until the blank line that ends the request's header has arrived, so a partly received
// request is never returned.
QByteArray MisbehavingSpeechService::upgradeRequest() const
{
    if (connections.empty() || !connections.back()->request.contains("\r\n\r\n"))
        return {};
    return connections.back()->request;
}

bool MisbehavingSpeechService::isOpen() const
{
    return !connections.empty() && connections.back()->open;
}

// Lifts the limit set by stopReadingAfterUpgrade; a buffer size of 0 means unlimited. read is
// called directly because data that is already waiting may not bring another readyRead.
void MisbehavingSpeechService::resumeReading()
{
    if (connections.empty() || !connections.back()->socket)
        return;
    Connection &connection = *connections.back();
    connection.reading = true;
    connection.socket->setReadBufferSize(0);
    read(connection);
}

// Sends a last text frame and a close frame, but leaves the connection up. It ends when the
// client's own close frame reaches read, which then disconnects.
void MisbehavingSpeechService::closeFirst(const QByteArray &lastResult)
{
    if (connections.empty() || !connections.back()->socket)
        return;
    Connection &connection = *connections.back();
    connection.socket->write(WebSocketFraming::serverFrame(0x1, lastResult));
    connection.socket->write(WebSocketFraming::serverFrame(0x8, WebSocketFraming::normalClosure));
    connection.serviceEnded = true;
}

std::vector<ClientFrame> MisbehavingSpeechService::frames() const
{
    return connections.empty() ? std::vector<ClientFrame> {} : connections.back()->frames;
}

// Nothing while the connection is open or before there was one. A client that closes with 1000 and
// is then disconnected by the service gives 1000; one that drops the connection first, or never
// sent a close frame, gives 1006, the WebSocket code for an abnormal end.
std::optional<int> MisbehavingSpeechService::closeCode() const
{
    if (connections.empty() || connections.back()->open)
        return std::nullopt;
    const Connection &connection = *connections.back();
    if (connection.clientEndedFirst || !connection.clientCloseCode)
        return 1006;
    return connection.clientCloseCode;
}

void MisbehavingSpeechService::incomingConnection(qintptr descriptor)
{
    Connection &connection = *connections.emplace_back(std::make_unique<Connection>());
    limitClientSendBuffers(serverPort());
    // A plain socket without a TLS handshake: the TCP connection succeeds, but the client's TLS
    // greeting gets no answer.
    if (conduct == Conduct::staySilent) {
        auto *socket = new QTcpSocket(this);
        connection.socket = socket;
        QObject::connect(
            socket, &QTcpSocket::disconnected, this, [&connection] { connection.open = false; });
        if (!socket->setSocketDescriptor(descriptor))
            connection.open = false;
        return;
    }
    auto *socket = new QSslSocket(this);
    connection.socket = socket;
    QObject::connect(
        socket, &QSslSocket::readyRead, this, [this, &connection] { read(connection); });
    // serviceEnded has to be set before the service disconnects, or the end is put down to the
    // client.
    QObject::connect(socket, &QSslSocket::disconnected, this, [&connection] {
        connection.open = false;
        connection.clientEndedFirst = !connection.serviceEnded;
    });
    socket->setSslConfiguration(DevelopmentCertificates::shared().serverConfiguration());
    if (!socket->setSocketDescriptor(descriptor)) {
        connection.open = false;
        return;
    }
    socket->startServerEncryption();
}

void MisbehavingSpeechService::read(Connection &connection)
{
    QTcpSocket *socket = connection.socket;
    // readyRead can still fire while reading is paused; returning here leaves the data where it
    // is.
    if (!connection.reading || !socket)
        return;
    if (!connection.upgraded) {
        // The request may come in pieces, so it is gathered until the blank line after its header.
        connection.request += socket->readAll();
        if (!connection.request.contains("\r\n\r\n"))
            return;
        switch (conduct) {
        case Conduct::staySilent:
        // The request is kept for upgradeRequest, but the connection stays open without an answer.
        case Conduct::ignoreUpgrade:
            return;
        case Conduct::refuseUpgrade: {
            const QByteArray body = R"({"error_code":401,"error_type":"unauthenticated",)"
                                    R"("error_message":"The connection's key is not valid."})";
            socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                          "Content-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // disconnectFromHost waits until pending data is written, so the refusal still goes
            // out.
            socket->disconnectFromHost();
            return;
        }
        case Conduct::stopReadingAfterUpgrade:
            socket->write(WebSocketFraming::upgradeAnswer(connection.request));
            connection.upgraded = true;
            // What arrives from now on stays in the kernel: the TLS layer takes at most a byte
            // more off the connection.
            connection.reading = false;
            socket->setReadBufferSize(1);
            return;
        case Conduct::answerCloseLate:
            socket->write(WebSocketFraming::upgradeAnswer(connection.request));
            connection.upgraded = true;
            return;
        }
        return;
    }
    connection.unframed += socket->readAll();
    // One read can bring several frames or only part of one; a rest stays in unframed for the next
    // call.
    while (auto frame = WebSocketFraming::takeFrame(connection.unframed)) {
        connection.frames.push_back(std::move(*frame));
        const ClientFrame &received = connection.frames.back();
        if (received.opcode != 0x8 || connection.clientCloseCode)
            continue;
        connection.clientCloseCode = WebSocketFraming::closeCode(received.payload);
        // Apart from answerCloseLate, the client's close ends the connection at once. The same
        // goes for a service that already sent its close through closeFirst, as it must not send a
        // second.
        if (conduct != Conduct::answerCloseLate || connection.serviceEnded) {
            connection.serviceEnded = true;
            socket->disconnectFromHost();
            continue;
        }
        // With the socket as context the callback is dropped if the socket is deleted first. The
        // client may also have left during the 50 ms, hence the check of the state.
        QTimer::singleShot(lateAnswerDelay, socket, [socket, &connection] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(WebSocketFraming::serverFrame(0x1, lateLastResult));
            socket->write(WebSocketFraming::serverFrame(0x8, WebSocketFraming::normalClosure));
            connection.serviceEnded = true;
            socket->disconnectFromHost();
        });
    }
}

// Joins the payloads of the binary frames (opcode 0x2) in order of arrival, leaving out text and
// close frames, so a test can compare the bytes however they were split into frames.
QByteArray binaryPayloads(const std::vector<ClientFrame> &frames)
{
    QByteArray bytes;
    for (const ClientFrame &frame : frames) {
        if (frame.opcode == 0x2)
            bytes += frame.payload;
    }
    return bytes;
}

} // namespace Quillo
