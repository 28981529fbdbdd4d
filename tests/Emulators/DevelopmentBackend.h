#pragma once

#include "Backend/CloudRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Quillo {

// One request as the development backend received it.
struct BackendRequest
{
    QByteArray method;
    // Without the leading "/" and without the query, percent-decoded.
    QString path;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
    // The body parsed as JSON; nothing when it is not JSON.
    std::optional<nlohmann::json> json() const;
};

// Holds the replies given it until a test opens it.
class ReplyGate final : public QObject
{
    Q_OBJECT

public:
    void open()
    {
        if (std::exchange(isOpen, true))
            return;
        Q_EMIT opened();
    }
    bool isOpened() const { return isOpen; }

Q_SIGNALS:
    void opened();

private:
    bool isOpen = false;
};

// What a route answers. Any status and any body, well-formed or not, may be sent.
struct BackendReply
{
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Answer after this much real time.
    std::chrono::milliseconds delay {0};
    // Never answer; the connection stays open until the client closes it.
    bool hang = false;
    // End the connection without an answer (after `delay`): `reset` sends a TCP reset, `drop`
    // closes the socket without ending TLS, `close` ends TLS and closes the connection cleanly.
    enum class HangUp { no, reset, drop, close };
    HangUp hangUp = HangUp::no;
    // A reply that never ends: after `body`, `flood` sends `body` again each time the last copy
    // has left, `stall` sends nothing more and keeps the connection open. Either way it announces
    // no length (unless the headers bring one) and counts as unanswered when the client leaves.
    enum class Endless { no, flood, stall };
    Endless endless = Endless::no;
    // The head and a blank of a chunked body every second go out at once; the body follows once
    // this gate is open and `delay` has passed. For a plain reply, not endless; a hang-up sends
    // nothing and waits for the gate.
    std::shared_ptr<ReplyGate> gate {};

    // With "Content-Type: application/json".
    static BackendReply json(int status, const nlohmann::json &body);
};

// The product's backend for tests and for running the program locally: an HTTPS server on
// 127.0.0.1 with a certificate from a CA made for this process, serving the product routes
// (installed by installProductRoutes) and whatever a test installs or scripts. Every request is
// recorded. A connection carries one request after the other until the client closes it or asks
// to; a scripted reply that brings its own Content-Length closes it.
class DevelopmentBackend : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<BackendReply(const BackendRequest &)>;

    // Listens on 127.0.0.1 on a port chosen by the system, with all product routes installed.
    explicit DevelopmentBackend(QObject *parent = nullptr);
    ~DevelopmentBackend() override;

    // "https://127.0.0.1:<port>/".
    QString baseURL() const;
    quint16 port() const;
    // The PEM file of the CA that signed the server's certificate.
    QString caCertificatePath() const;
    // The default configuration with this backend's CA trusted as well.
    CloudSessionConfiguration sessionConfiguration() const;

    // Installs or replaces the handler of a route. A path ending in "/*" matches that prefix
    // followed by any rest; an exact route wins over a prefix, a longer prefix over a shorter.
    void handle(const QByteArray &method, const QString &path, Handler handler);
    // From now on every request to that route gets this reply.
    void script(const QByteArray &method, const QString &path, BackendReply reply);

    // Every request received, in order.
    QList<BackendRequest> requests() const;
    void clearRequests();
    // Connections the client closed before they were answered (a hanging or delayed reply);
    // a scripted hang-up is not counted.
    int abandonedConnections() const;
    // Connections clients opened.
    int acceptedConnections() const;

Q_SIGNALS:
    void requestReceived();
    void connectionAbandoned();

private:
    class Server;
    std::unique_ptr<Server> server;
};

// Defined in DevelopmentBackendRoutes.cpp: installs every product route file's handlers.
void installProductRoutes(DevelopmentBackend &backend);

} // namespace Quillo
