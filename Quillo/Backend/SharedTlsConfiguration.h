#pragma once

#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Quillo {

class ConnectionTurns;

// TLS settings made the first time a connection needs them, and the HTTPS connections opened with
// them for requests that may be sent again, shared by every copy. Making any QSslConfiguration
// loads Qt's TLS back end and OpenSSL (a few MiB and libraries), so a program that only waits
// makes none.
class SharedTlsConfiguration
{
public:
    using Make = std::function<QSslConfiguration()>;

    // The system's trust store.
    SharedTlsConfiguration();
    // Fixed settings, such as a test server's certificate authority.
    SharedTlsConfiguration(QSslConfiguration fixed);
    // Settings `make` builds on the first `value()`, on that caller's thread.
    explicit SharedTlsConfiguration(Make make);

    // Any thread.
    QSslConfiguration value() const;

    // The manager that keeps connections with these settings alive between requests, and the
    // turns its requests take.
    struct KeptAlive
    {
        QNetworkAccessManager &manager;
        ConnectionTurns &turns;
    };
    // The kept-alive manager, made by the first caller and kept while any copy lives; none on
    // any other thread than that first caller's. Qt sends a request again on a new connection
    // when a kept-alive one turns out closed, so only requests that may reach the server twice go
    // through it. It stores and sends no cookie, follows no redirect, keeps no HSTS list and
    // leaves its replies to their caller.
    std::optional<KeptAlive> keptAlive() const;
    // Keeps `manager`, whose one request has just ended with a complete reply, as the kept-alive
    // manager when none has been made yet, so that the reads after a program's first write go
    // over that write's connection; otherwise `manager` goes.
    void adoptAsKeptAlive(std::unique_ptr<QNetworkAccessManager> manager) const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace Quillo
