#include "Backend/SharedTlsConfiguration.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>

#include <mutex>
#include <optional>
#include <utility>

namespace Quillo {

namespace {

// Neither stores nor hands out a cookie, so a Set-Cookie of one reply can never travel with
// another request.
class RefusingCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

} // namespace

struct SharedTlsConfiguration::State
{
    ~State()
    {
        // The last copy may go on another thread than the manager's.
        if (manager && manager->thread() != QThread::currentThread())
            manager.release()->deleteLater();
    }

    Make make;
    std::once_flag made;
    std::optional<QSslConfiguration> configuration;
    std::unique_ptr<QNetworkAccessManager> manager;
};

SharedTlsConfiguration::SharedTlsConfiguration()
    : SharedTlsConfiguration(Make(&QSslConfiguration::defaultConfiguration))
{ }

SharedTlsConfiguration::SharedTlsConfiguration(QSslConfiguration fixed)
    : SharedTlsConfiguration([fixed = std::move(fixed)] { return fixed; })
{ }

SharedTlsConfiguration::SharedTlsConfiguration(Make make) : state(std::make_shared<State>())
{
    state->make = std::move(make);
}

QSslConfiguration SharedTlsConfiguration::value() const
{
    std::call_once(state->made, [this] {
        state->configuration = state->make();
        state->make = nullptr;
    });
    return *state->configuration;
}

QNetworkAccessManager &SharedTlsConfiguration::networkAccess() const
{
    if (!state->manager) {
        state->manager = std::make_unique<QNetworkAccessManager>();
        QNetworkAccessManager &manager = *state->manager;
        manager.setCookieJar(new RefusingCookieJar(&manager));
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        manager.setStrictTransportSecurityEnabled(false);
        manager.setAutoDeleteReplies(false);
    }
    Q_ASSERT(state->manager->thread() == QThread::currentThread());
    return *state->manager;
}

} // namespace Quillo
