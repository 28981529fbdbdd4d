/*
 * Runs a sign-in from the click on the Google button to the token in the keyring and the name in
 * the sidebar. The program opens a URL, the emulated browser loads that page, submits its form and
 * starts a second program with the redirect it gets back. That second process passes the callback
 * through the instance channel to the running delegate. The steps are chained by event loop
 * callbacks, so the test has to keep processing events, and both processes must use the same
 * runtime folder.
 */
#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "Backend/KeychainStore.h"
#include "Backend/PocketBaseAccountReplies.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/EventLoop.h"
#include "Platform/LaunchRequest.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/LocalInstanceChannel.h"
#include "Platform/URLOpening.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The user's browser: loads the sign-in website, submits its form as the user would, and hands
// the "quillo://" address it is sent to back to the desktop, which starts the program with it
// ("quillo -- %u").
class BrowserEmulator final : public URLOpening
{
public:
    BrowserEmulator(QSslConfiguration trust, QString runtimeFolder)
        : trust(std::move(trust)), runtimeFolder(std::move(runtimeFolder))
    { }

    // Reports success at once, before the page has loaded. A later failure starts no program, and
    // the test notices it when its wait for the signed-in status runs out.
    bool openURL(const QUrl &url) override
    {
        opened.append(url);
        QNetworkReply *page = get(url);
        QObject::connect(page, &QNetworkReply::finished, [this, page, url] {
            page->deleteLater();
            if (page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
                || !page->readAll().contains("action=\"/app/auth/complete\""))
                return;
            // This local hides the member list of the same name; here it is the query of the one
            // URL being handled.
            const QUrlQuery opened(url);
            // Resolving an absolute path keeps the scheme, host and port of the opened page and
            // drops its own path and query.
            QUrl submit = url.resolved(QUrl(u"/app/auth/complete"_s));
            QUrlQuery form;
            // The transaction and method are carried over from the opened address, so the
            // completion belongs to the sign-in the program began.
            form.addQueryItem(u"transaction"_s, opened.queryItemValue(u"transaction"_s));
            form.addQueryItem(u"method"_s, opened.queryItemValue(u"method"_s));
            form.addQueryItem(u"email"_s, u"grace@example.com"_s);
            form.addQueryItem(u"name"_s, u"Grace Hopper"_s);
            submit.setQuery(form);
            QNetworkReply *redirect = get(submit);
            QObject::connect(redirect, &QNetworkReply::finished, [this, redirect] {
                redirect->deleteLater();
                // A missing header reads as an empty array, which fails the prefix check, so
                // nothing is launched.
                const QByteArray location = redirect->rawHeader("Location");
                if (location.startsWith("quillo:"))
                    launchProgram(QString::fromUtf8(location));
            });
        });
        return true;
    }

    QList<QUrl> opened;
    QProcess launched;

private:
    QNetworkReply *get(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setSslConfiguration(trust);
        // Qt 6 follows redirects by default, but the network manager cannot load a quillo:
        // address. Manual handling leaves the Location header for the caller to read.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return network.get(request);
    }

    void launchProgram(const QString &callback)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child alone: it makes the second start look for the running instance in the
        // folder where the test listens.
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
        launched.setProcessEnvironment(environment);
        launched.setProcessChannelMode(QProcess::ForwardedChannels);
        // The program is expected beside the test executable. The "--" makes the callback count as
        // a URL, not as an option.
        launched.start(QCoreApplication::applicationDirPath() + u"/quillo"_s, {u"--"_s, callback});
    }

    QSslConfiguration trust;
    QString runtimeFolder;
    QNetworkAccessManager network;
};

class BrowserSignInDesktopTest : public DevelopmentBackendDesktopFixture
{
protected:
    BrowserSignInDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.browser-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        // A skip in the base setup returns from that function only, so the derived one has to
        // check for it and stop by itself.
        if (IsSkipped())
            return;
        ASSERT_TRUE(runtime.isValid());
        // The three flags add up to mode 0700, access for the owner alone, as is required of an
        // XDG runtime directory.
        QFile::setPermissions(
            runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir runtime;
};

TEST_F(BrowserSignInDesktopTest, SignInThroughTheBrowserLandsInTheSidebarWithTheTokenInTheKeyring)
{
    auto browser = std::make_unique<BrowserEmulator>(
        *backend.sessionConfiguration().ssl.ready(), runtime.path());
    // Taken before the pointer is moved into the delegate; it is usable only as long as the
    // delegate keeps the browser.
    BrowserEmulator &browserEmulator = *browser;
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>(), std::move(browser));
    AppModel &model = delegate.model();
    // The running instance, as main() sets it up: later starts hand their URLs to it.
    LocalInstanceChannel instance(runtime.path(), ::geteuid());
    // The channel has to be listening before the click, or the second start would find no instance
    // to hand its URL to.
    ASSERT_EQ(instance.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    QObject::connect(&instance, &LocalInstanceChannel::requestReceived,
        [&delegate](const LaunchRequest &request) { delegate.handleLaunchRequest(request); });
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountSession().status() == QuilloAccountStatus::signedOut; }));

    QAbstractButton *google = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!google)
            google = window->findChild<QAbstractButton *>(u"authentication.google"_s);
    }
    ASSERT_TRUE(google);
    ASSERT_TRUE(google->isVisible());
    google->click();

    ASSERT_TRUE(processEventsUntil([&] {
        return model.accountSession().status() == QuilloAccountStatus::signedIn;
    })) << "last message: "
        << model.settingsMessage().text.value_or(QString()).toStdString();
    ASSERT_EQ(browserEmulator.opened.size(), 1);
    EXPECT_EQ(QUrlQuery(browserEmulator.opened.front()).queryItemValue(u"method"_s), u"google"_s);
    // The second start handed the callback over and ended.
    ASSERT_TRUE(processEventsUntil(
        [&] { return browserEmulator.launched.state() == QProcess::NotRunning; }));
    EXPECT_EQ(browserEmulator.launched.exitCode(), 0);

    const auto stored = keychain().readAuthToken();
    // Two things are checked: that the read succeeded, and that it found a token.
    ASSERT_TRUE(stored && stored.value());
    EXPECT_TRUE(stored.value()->startsWith(u"dev."_s));
    EXPECT_EQ(model.accountSession().name(), u"Grace Hopper"_s);
    EXPECT_EQ(model.accountSession().initials(), accountInitials(u"Grace Hopper"_s));

    QWidget *sidebar = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!sidebar)
            sidebar = window->findChild<QWidget *>(u"sidebar"_s);
    }
    ASSERT_TRUE(sidebar);
    EXPECT_TRUE(sidebar->isVisible());
    auto *account = sidebar->findChild<QAbstractButton *>(u"sidebar.account"_s);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->accessibleName().contains(u"Grace Hopper"_s));
    EXPECT_TRUE(account->accessibleName().contains(u"grace@example.com"_s));
    // Called while the delegate still exists, and before the fixture's teardown deletes the token.
    model.prepareForTermination();
}

} // namespace
