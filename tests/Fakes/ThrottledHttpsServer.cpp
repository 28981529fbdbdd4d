/*
 * Serves one fixed HTTPS reply on the loopback address while the test controls how many bytes move
 * each way. Each connection gets a Client record: serve() moves request bytes into it until
 * headers and body are complete, and answer() then writes the reply in portions. The counted calls
 * act on the newest connection only, whereas the free modes stay on for later connections too.
 */
#include "Fakes/ThrottledHttpsServer.h"

#include "Emulators/DevelopmentCertificates.h"
#include "Emulators/SmallBufferListener.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();
// What the TLS layer takes off the connection ahead of the test's reads.
constexpr qint64 readAhead = 4096;

} // namespace

struct ThrottledHttpsServer::Client
{
    // Becomes null by itself when the socket is deleted, which serve() and answer() check before
    // using it.
    QPointer<QSslSocket> socket;
    QByteArray request;
    // Stays -1 until the blank line after the headers has arrived, then counts the headers
    // including that line.
    qsizetype headerLength = -1;
    qsizetype contentLength = 0;
    bool complete = false;
    QByteArray answer;
    qsizetype answered = 0;
};

ThrottledHttpsServer::ThrottledHttpsServer(QByteArray replyBody)
    : reply("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(replyBody.size()) + "\r\nConnection: close\r\n\r\n" + replyBody)
{
    const int listener = smallBufferListener();
    if (listener < 0 || !setSocketDescriptor(listener))
        qFatal("ThrottledHttpsServer: cannot listen on 127.0.0.1");
}

ThrottledHttpsServer::~ThrottledHttpsServer()
{
    for (const auto &client : clients) {
        if (client->socket) {
            // The sockets are children of the server and are deleted after the Client records, so
            // the handlers that refer to those records are cut off before abort() can emit
            // anything.
            QObject::disconnect(client->socket, nullptr, this, nullptr);
            client->socket->abort();
        }
    }
}

QUrl ThrottledHttpsServer::url() const
{
    return QUrl(u"https://127.0.0.1:%1/upload"_s.arg(serverPort()));
}

void ThrottledHttpsServer::take(qsizetype count)
{
    // Takes at most what has already arrived; the rest of a larger count is not kept for later
    // bytes.
    if (!clients.empty())
        serve(*clients.back(), count);
}

void ThrottledHttpsServer::give(qsizetype count)
{
    if (!clients.empty())
        answer(*clients.back(), count);
}

void ThrottledHttpsServer::takeFreely()
{
    takingFreely = true;
    if (!clients.empty() && clients.back()->socket) {
        // Size 0 removes the limit on buffering. The direct serve() call then fetches bytes
        // already waiting, for which no further readyRead may come.
        clients.back()->socket->setReadBufferSize(0);
        serve(*clients.back(), unlimited);
    }
}

void ThrottledHttpsServer::giveFreely()
{
    givingFreely = true;
    // Has no effect while the request is incomplete; serve() then sees the flag and answers on
    // completion.
    give(unlimited);
}

void ThrottledHttpsServer::incomingConnection(qintptr descriptor)
{
    // Clients are held by pointer, so the reference captured below stays valid as the list grows.
    Client &client = *clients.emplace_back(std::make_unique<Client>());
    limitClientSendBuffers(serverPort());
    auto *socket = new QSslSocket(this);
    client.socket = socket;
    // A full read buffer stops the socket from reading on, which lets the connection fill up and
    // hold back the sender.
    socket->setReadBufferSize(takingFreely ? 0 : readAhead);
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, &client] {
        if (takingFreely)
            serve(client, unlimited);
    });
    socket->setSslConfiguration(DevelopmentCertificates::shared().serverConfiguration());
    if (socket->setSocketDescriptor(descriptor))
        socket->startServerEncryption();
}

void ThrottledHttpsServer::serve(Client &client, qsizetype takeLimit)
{
    if (!client.socket || client.complete)
        return;
    client.request
        += client.socket->read(std::min<qint64>(takeLimit, client.socket->bytesAvailable()));
    if (client.headerLength < 0) {
        const qsizetype end = client.request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // For "POST /upload HTTP/1.1", "Content-Length: 5" and the body "hello", `end` is 40 and
        // the header length 44, so the request is complete at 49 bytes.
        client.headerLength = end + 4;
        for (const QByteArray &line : client.request.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0
                && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                client.contentLength = line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    // Without a Content-Length header the expected length stays 0, and the request is complete as
    // soon as its headers are.
    if (client.request.size() - client.headerLength < client.contentLength)
        return;
    client.complete = true;
    received.append(client.request.mid(client.headerLength, client.contentLength));
    client.answer = reply;
    if (givingFreely)
        answer(client, unlimited);
}

void ThrottledHttpsServer::answer(Client &client, qsizetype giveLimit)
{
    if (!client.socket || !client.complete || client.answered == client.answer.size())
        return;
    // With 90 of 100 bytes answered, a limit of 30 writes the last 10.
    const qsizetype count = std::min(giveLimit, client.answer.size() - client.answered);
    client.socket->write(client.answer.mid(client.answered, count));
    client.answered += count;
    // Closes only after the pending bytes are written, as the reply's "Connection: close"
    // announces.
    if (client.answered == client.answer.size())
        client.socket->disconnectFromHost();
}

} // namespace Quillo
