#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <vector>

namespace Quillo {

// An HTTPS server on 127.0.0.1 (the development CA's certificate) whose bytes move only when the
// test moves them: it takes what a client sends only as far as take() allows, and sends its
// answer only as far as give() allows, unless told to let either flow freely. It serves one
// request per connection, whatever its method and path, and answers 200 with `replyBody` and its
// Content-Length, then closes the connection. Its connections keep small kernel buffers
// (smallBufferListener), and a client of this process a small send buffer
// (limitClientSendBuffers), so that an upload moves only as the server takes it.
class ThrottledHttpsServer final : public QTcpServer
{
public:
    explicit ThrottledHttpsServer(QByteArray replyBody = "{}");
    ~ThrottledHttpsServer() override;

    // "https://127.0.0.1:<port>/upload".
    QUrl url() const;

    // Takes up to `count` more bytes of what the newest connection received.
    void take(qsizetype count);
    // Sends up to `count` more bytes of the answer, once the request arrived whole.
    void give(qsizetype count);
    void takeFreely();
    void giveFreely();

    // Connections clients opened.
    int connections() const { return int(clients.size()); }
    // The bodies of the requests that arrived whole, in order.
    QList<QByteArray> bodies() const { return received; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Client;

    void serve(Client &client, qsizetype takeLimit);
    void answer(Client &client, qsizetype giveLimit);

    const QByteArray reply;
    bool takingFreely = false;
    bool givingFreely = false;
    std::vector<std::unique_ptr<Client>> clients;
    QList<QByteArray> received;
};

} // namespace Quillo
