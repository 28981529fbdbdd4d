#include "Backend/NetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThreadPool>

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

std::unique_ptr<QNetworkAccessManager> makeNetworkAccessManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setCookieJar(new RefusingCookieJar(manager.get()));
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(false);
    manager->setAutoDeleteReplies(false);
    return manager;
}

void retireNetworkAccessManager(std::unique_ptr<QNetworkAccessManager> manager)
{
    if (!manager)
        return;
    // No thread handles its events any more, so the worker may end it.
    manager->moveToThread(nullptr);
    QThreadPool::globalInstance()->start([manager = manager.release()] { delete manager; });
}

} // namespace Quillo
