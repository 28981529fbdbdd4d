#pragma once

#include <QSslConfiguration>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace Quillo {

// TLS settings made the first time a connection needs them, and the HTTPS connections opened with
// them, shared by every copy. Making any QSslConfiguration loads Qt's TLS back end and OpenSSL (a
// few MiB and libraries), so a program that only waits makes none.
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

    // The one manager through which every HTTP request with these settings goes, made by the
    // first request on its thread (the thread every later request comes from) and kept, with the
    // connections it keeps alive, while any copy lives. Qt keeps a connection together with the
    // TLS settings it was opened with: other settings never share it. It stores and sends no
    // cookie, follows no redirect, keeps no HSTS list and leaves its replies to their caller.
    QNetworkAccessManager &networkAccess() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace Quillo
