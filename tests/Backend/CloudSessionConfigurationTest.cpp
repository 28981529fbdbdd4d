#include "Backend/CloudRequest.h"

#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentCertificates.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FolderFile.h"
#include "Fakes/RunTask.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString variable = u"QUILLO_EXTRA_CA_CERTS"_s;

QByteArray developmentCAPem()
{
    return DevelopmentCertificates::shared().caCertificate().toPem();
}

// Both clients against the development CA's servers on loopback: the backend's HTTPS send and
// the speech service's websocket.
class CloudSessionConfigurationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        backend.script("POST", u"trust-check"_s, BackendReply::json(200, {{"ok", true}}));
        speech.acceptKey(speechKey);
    }

    QString writeFile(const QString &name, const QByteArray &contents)
    {
        return writeFolderFile(folder, name, contents);
    }

    Result<CloudResponse, Failure<QuilloCloudError>> send(
        const CloudSessionConfiguration &configuration)
    {
        CloudRequest request;
        request.url = cloudURL(backend.baseURL(), u"trust-check");
        request.body = "{}";
        return runTask(performCloudRequest(request, configuration, {}));
    }

    // Nothing once the websocket is open and the start request sent, else why it failed.
    std::optional<RealtimeTranscriptionError> openSpeechSocket(
        const CloudSessionConfiguration &configuration)
    {
        const auto client = SonioxRealtimeClient::factory(speech.url(), configuration)();
        client->prepare();
        if (auto refused = client->connect(speechKey))
            return refused;
        const auto failure = runTask(client->waitUntilReady({}));
        client->close();
        if (!failure)
            return std::nullopt;
        // Nothing here cancels the wait.
        EXPECT_FALSE(isCancellation(*failure));
        if (isCancellation(*failure))
            return SonioxClientError::notConnected();
        return std::get<RealtimeTranscriptionError>(*failure);
    }

    // The HTTPS send and the websocket both fail their TLS handshake: the server never sees a
    // request.
    void expectUntrusted(const CloudSessionConfiguration &configuration)
    {
        const auto sent = send(configuration);
        ASSERT_FALSE(sent.hasValue());
        EXPECT_EQ(sent.error(), (Failure<QuilloCloudError>(QuilloCloudError::unavailable)));
        EXPECT_TRUE(backend.requests().isEmpty());

        const auto opened = openSpeechSocket(configuration);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(std::holds_alternative<RealtimeConnectionError>(*opened));
        EXPECT_EQ(std::get<RealtimeConnectionError>(*opened).code,
            qint32(QAbstractSocket::SslHandshakeFailedError));
        EXPECT_TRUE(speech.connections().empty());
    }

    void expectTrusted(const CloudSessionConfiguration &configuration)
    {
        const auto sent = send(configuration);
        ASSERT_TRUE(sent.hasValue());
        EXPECT_EQ(sent.value().statusCode, 200);
        EXPECT_EQ(backend.requests().size(), 1);

        EXPECT_EQ(openSpeechSocket(configuration), std::nullopt);
        ASSERT_EQ(speech.connections().size(), 1u);
        // The client is ready once it has sent its start request; the service reads it on a
        // later turn.
        EXPECT_TRUE(processEventsUntil(
            [&] { return speech.connections().front().startRequest.has_value(); }));
    }

    // Made up for the test; the emulator accepts it.
    const QString speechKey = u"trust-test-speech-key"_s;
    QTemporaryDir folder;
    DevelopmentBackend backend;
    SpeechServiceEmulator speech;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    ScopedLogSink logSink {log};
};

TEST_F(CloudSessionConfigurationTest, TheNamedCertificateAuthorityIsTrustedBesideTheSystemRoots)
{
    const QString path = writeFile(u"development-ca.pem"_s, developmentCAPem());
    const CloudSessionConfiguration configuration
        = CloudSessionConfiguration::resolve({{variable, path}});

    expectTrusted(configuration);
    const QSslConfiguration made = *configuration.ssl.ready();
    // Only the named certificate is decoded; the system's roots stay with OpenSSL, which looks one
    // up in the system's folders when a connection needs it. The same certificate given as a list
    // ends that lookup, which is all that tells the two settings apart.
    const QList<QSslCertificate> named {DevelopmentCertificates::shared().caCertificate()};
    EXPECT_EQ(made.caCertificates(), named);
    QSslConfiguration withoutSystemRoots = QSslConfiguration::defaultConfiguration();
    withoutSystemRoots.addCaCertificates(named);
    EXPECT_EQ(withoutSystemRoots.caCertificates(), made.caCertificates());
    EXPECT_NE(made, withoutSystemRoots);
    EXPECT_EQ(made.peerVerifyMode(), QSslSocket::AutoVerifyPeer);

    ASSERT_EQ(log->entries().size(), 1);
    EXPECT_EQ(log->entries().front().level, LogLevel::info);
    EXPECT_EQ(log->entries().front().line,
        u"extra_ca_certificates_trusted variable=QUILLO_EXTRA_CA_CERTS count=1 path="_s + path);
}

// The file is read, and Qt's TLS back end loaded, when the first connection asks for the settings,
// not when the configuration is made; every copy then uses what was made for it.
TEST_F(CloudSessionConfigurationTest, TheTrustIsBuiltOnceForTheFirstConnectionForEveryCopy)
{
    const QString path = writeFile(u"development-ca.pem"_s, developmentCAPem());
    const CloudSessionConfiguration configuration
        = CloudSessionConfiguration::resolve({{variable, path}});
    const CloudSessionConfiguration copy = configuration;
    EXPECT_TRUE(log->entries().isEmpty());
    EXPECT_FALSE(configuration.ssl.ready());

    const auto sent = send(copy);
    ASSERT_TRUE(sent.hasValue());
    EXPECT_EQ(log->entries().size(), 1);

    // The file is gone, yet the speech socket still trusts what was read for the first connection.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(openSpeechSocket(configuration), std::nullopt);
    EXPECT_EQ(configuration.ssl.ready(), copy.ssl.ready());
    EXPECT_EQ(log->entries().size(), 1);
}

// The first connection may be the speech service's: its socket opens once the settings are made.
TEST_F(CloudSessionConfigurationTest, ASpeechSocketOpenedFirstWaitsForTheTrustMadeForIt)
{
    const QString path = writeFile(u"development-ca.pem"_s, developmentCAPem());
    const CloudSessionConfiguration configuration
        = CloudSessionConfiguration::resolve({{variable, path}});
    ASSERT_FALSE(configuration.ssl.ready());

    EXPECT_EQ(openSpeechSocket(configuration), std::nullopt);
    EXPECT_EQ(speech.connections().size(), 1u);
    EXPECT_EQ(log->entries().size(), 1);
}

// Loading the TLS back end and reading the file are left to a thread of their own: the thread
// that sends goes on with its events until the settings are made, and a sender that gives up
// meanwhile sends nothing.
TEST_F(CloudSessionConfigurationTest, TheTrustIsMadeOnAThreadOfItsOwnWhileTheSenderGoesOn)
{
    QSemaphore allowed;
    std::atomic<bool> madeOnSendingThread {true};
    std::atomic<int> made {0};
    const QThread *sending = QThread::currentThread();
    CloudSessionConfiguration configuration;
    configuration.ssl = SharedTlsConfiguration([&] {
        madeOnSendingThread = QThread::currentThread() == sending;
        // Bounded, so that settings made on the sending thread fail the test instead of hanging.
        (void)allowed.tryAcquire(1, 10'000);
        ++made;
        return DevelopmentCertificates::shared().clientConfiguration();
    });
    CloudRequest request;
    request.url = cloudURL(backend.baseURL(), u"trust-check");
    request.body = "{}";

    std::stop_source abandoned;
    RunningTask givenUp(performCloudRequest(request, configuration, abandoned.get_token()));
    RunningTask sent(performCloudRequest(request, configuration, {}));
    // The sending thread's events go on: a posted call runs while the settings are being made.
    bool turned = false;
    QMetaObject::invokeMethod(&backend, [&] { turned = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(processEventsUntil([&] { return turned; }));
    EXPECT_FALSE(configuration.ssl.ready());
    EXPECT_FALSE(sent.isFinished());
    abandoned.request_stop();
    EXPECT_EQ(givenUp.wait().error(), (Failure<QuilloCloudError>(Cancellation {})));

    allowed.release();
    const auto &reply = sent.wait();
    ASSERT_TRUE(reply.hasValue());
    EXPECT_EQ(reply.value().statusCode, 200);
    EXPECT_FALSE(madeOnSendingThread);
    EXPECT_EQ(made, 1);
    // Only the request that went on waiting was sent.
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(CloudSessionConfigurationTest, WithoutTheVariableOnlyTheSystemRootsAreTrusted)
{
    const struct
    {
        const char *name;
        QHash<QString, QString> environment;
    } cases[] = {
        {"absent", {}},
        {"empty", {{variable, QString()}}},
    };
    for (const auto &[name, environment] : cases) {
        SCOPED_TRACE(name);
        const CloudSessionConfiguration configuration
            = CloudSessionConfiguration::resolve(environment);
        expectUntrusted(configuration);
        EXPECT_EQ(configuration.ssl.ready(), QSslConfiguration::defaultConfiguration());
    }
    EXPECT_TRUE(log->entries().isEmpty());
}

TEST_F(CloudSessionConfigurationTest, AnUnusableFileIsLoggedAndOnlyTheSystemRootsAreTrusted)
{
    const QByteArray brokenBlock = "-----BEGIN CERTIFICATE-----\nTm90IGEgY2VydGlmaWNhdGU=\n"
                                   "-----END CERTIFICATE-----\n";
    const QByteArray keyOnly = "-----BEGIN PRIVATE KEY-----\nTm90IGEga2V5\n"
                               "-----END PRIVATE KEY-----\n";
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"folder.pem"_s));
    const struct
    {
        const char *name;
        QString path;
        QString reason;
    } cases[] = {
        {"missing", folder.filePath(u"absent.pem"_s), u"missing"_s},
        {"a folder", folder.filePath(u"folder.pem"_s), u"not_a_file"_s},
        {"empty", writeFile(u"empty.pem"_s, {}), u"empty"_s},
        {"white space", writeFile(u"blank.pem"_s, " \n\t\n"), u"empty"_s},
        {"not PEM", writeFile(u"text.pem"_s, "certificate authority\n"), u"invalid"_s},
        {"DER", writeFile(u"ca.der"_s, DevelopmentCertificates::shared().caCertificate().toDer()),
            u"invalid"_s},
        {"a key only", writeFile(u"key.pem"_s, keyOnly), u"invalid"_s},
        {"a broken block", writeFile(u"broken.pem"_s, brokenBlock), u"invalid"_s},
        // Trusting the readable part would hide the broken one.
        {"the CA and a broken block", writeFile(u"partly.pem"_s, developmentCAPem() + brokenBlock),
            u"invalid"_s},
    };
    for (const auto &[name, path, reason] : cases) {
        SCOPED_TRACE(name);
        const qsizetype logged = log->entries().size();
        const CloudSessionConfiguration configuration
            = CloudSessionConfiguration::resolve({{variable, path}});
        expectUntrusted(configuration);
        EXPECT_EQ(configuration.ssl.ready(), QSslConfiguration::defaultConfiguration());

        const auto entries = log->entries().sliced(logged);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.front().level, LogLevel::error);
        EXPECT_EQ(entries.front().line,
            u"extra_ca_certificates_ignored variable=QUILLO_EXTRA_CA_CERTS reason="_s + reason
                + u" path="_s + path + u" trusted=system_roots_only"_s);
    }
}

} // namespace
