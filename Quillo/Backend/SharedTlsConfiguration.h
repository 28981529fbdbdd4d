#pragma once

#include <QSslConfiguration>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace Quillo {

class ConnectionTurns;

// TLS settings made the first time a connection needs them, and the HTTPS connections opened with
// them for requests that may be sent again, shared by every copy. Making the first
// QSslConfiguration loads Qt's TLS back end and OpenSSL (a few MiB, libraries and tens of
// milliseconds), so a program that only waits makes none, and the settings are made on a thread
// of their own while the threads that need them only wait.
class SharedTlsConfiguration
{
public:
    using Make = std::function<QSslConfiguration()>;

    // The system's trust store.
    SharedTlsConfiguration();
    // Fixed settings, such as a test server's certificate authority: made already.
    SharedTlsConfiguration(QSslConfiguration fixed);
    // Settings that `make` builds, on a thread of its own, once some copy asks for them.
    explicit SharedTlsConfiguration(Make make);

    // Starts making the settings unless they are made or being made. Any thread.
    void prepare() const;
    // The settings once made; none before. Never makes them. Any thread.
    std::optional<QSslConfiguration> ready() const;
    // The settings: made on their own thread when they are not yet (started now unless under
    // way), while the calling thread's event loop goes on. None when `token` stops first. Any
    // thread with an event loop.
    QCoro::Task<std::optional<QSslConfiguration>> value(std::stop_token token) const;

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
    // over that write's connection; otherwise `manager` is retired off this thread.
    void adoptAsKeptAlive(std::unique_ptr<QNetworkAccessManager> manager) const;

private:
    struct State;
    struct Waiter;
    static void startMaking(State &state);
    std::shared_ptr<State> state;
};

} // namespace Quillo
