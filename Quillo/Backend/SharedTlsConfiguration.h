#pragma once

#include <QSslConfiguration>

#include <functional>
#include <memory>

namespace Quillo {

// TLS settings made the first time a connection needs them and then shared by every copy.
// Making any QSslConfiguration loads Qt's TLS back end and OpenSSL (a few MiB and libraries), so a
// program that only waits makes none.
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

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace Quillo
