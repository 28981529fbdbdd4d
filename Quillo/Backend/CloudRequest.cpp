#include "Backend/CloudRequest.h"

#include "Backend/ConnectionTurns.h"
#include "Backend/NetworkAccess.h"
#include "Backend/TransferActivity.h"
#include "Support/Log.h"
#include "Support/SignalWait.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QSslCertificate>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr qsizetype maximumValidatedBodySize = 262144;

// What the kernel of a request's own connection may hold of its body: enough for a fast link
// (about a megabyte a second at 100 ms of round trip, the kernel doubling it), little enough that
// a slow one reports progress every few seconds (at 10 kB/s), well within any time-out.
constexpr int uploadSendBufferBytes = 64 * 1024;

// How long a read waits for the reads ahead of it on the kept-alive connection before it goes
// on another: a reply of the backend takes a fraction of this on a working link.
constexpr std::chrono::milliseconds keptAlivePatience {1000};

// A request body that can be read once only. When a connection ends before the reply, Qt's HTTP
// layer sends the request again on a new connection, unasked and up to three times, if it can
// rewind the body: a POST would reach the server several times. With this device the rewind
// fails and the reply ends with ContentReSendError instead. It can be held back until its
// connection is ready for it.
class OnceReadBody final : public QIODevice
{
public:
    explicit OnceReadBody(QByteArray body) : body(std::move(body)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return position == body.size(); }
    qint64 bytesAvailable() const override
    {
        return (held ? 0 : body.size() - position) + QIODevice::bytesAvailable();
    }

    void hold() { held = true; }
    void release()
    {
        if (std::exchange(held, false))
            Q_EMIT readyRead();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (held)
            return 0;
        const qint64 count = std::min(maxSize, body.size() - position);
        std::memcpy(data, body.constData() + position, size_t(count));
        position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray body;
    qint64 position = 0;
    bool held = false;
};

// A request without a body whose method changes nothing on the server: reaching the server twice
// does no harm.
bool maySendAgain(const CloudRequest &request)
{
    return request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD");
}

QNetworkRequest networkRequest(const CloudRequest &request, const QSslConfiguration &ssl)
{
    QNetworkRequest result(request.url);
    result.setSslConfiguration(ssl);
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    result.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The time-out is ours, on the session's clock; Qt's own transfer time-out stays off. Qt
    // reports every step of the upload, not only ten a second, and each starts the time-out again.
    result.setTransferTimeout(0);
    result.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
    if (!maySendAgain(request)) {
        // The body is streamed from the device that cannot be rewound, not buffered by Qt (which
        // could rewind its copy); Qt streams only a body whose length is given.
        result.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        result.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    }
    for (const auto &[name, value] : request.headers)
        result.setRawHeader(name, value);
    return result;
}

// Whether the reply's body, as its headers announce it or as it has arrived so far, is longer
// than the request allows.
bool exceedsReplySize(const QNetworkReply &reply, const std::optional<qint64> &maximum)
{
    if (!maximum)
        return false;
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return reply.bytesAvailable() > *maximum
        || (announced.isValid() && announced.toLongLong() > *maximum);
}

// Errors of the connection itself, as opposed to an HTTP reply whose status Qt also reports as
// an error (404 as ContentNotFoundError and so on).
bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ContentReSendError
        || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

const QString extraCertificatesVariable = u"QUILLO_EXTRA_CA_CERTS"_s;

// The certificates of a PEM file, or why the file cannot be used. Every certificate block must
// parse: Qt skips a broken one silently, and trusting the rest would hide the mistake.
Result<QList<QSslCertificate>, QString> readCertificateFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return u"missing"_s;
    // A directory, a device or a pipe is never a certificate file, and a read might not end.
    if (!info.isFile())
        return u"not_a_file"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"unreadable"_s;
    const QByteArray contents = file.readAll();
    if (contents.trimmed().isEmpty())
        return u"empty"_s;
    QList<QSslCertificate> certificates = QSslCertificate::fromData(contents, QSsl::Pem);
    certificates.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (certificates.isEmpty()
        || certificates.size() != contents.count("-----BEGIN CERTIFICATE-----"))
        return u"invalid"_s;
    return certificates;
}

// The system's default settings, also trusting the certificates of the file at `path` when it
// can be used.
QSslConfiguration trustingExtraCertificates(const QString &path)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    auto certificates = readCertificateFile(path);
    // Qt adds the certificates of a file beside the system's roots, which OpenSSL goes on looking
    // up in the system's folders, one when a connection needs it: only the file's few
    // certificates are decoded. Added as a list, or with the system's list named in full, they
    // would end that lookup (and the system's whole store would have to be decoded). Read a
    // second time here, the file must still hold what was checked.
    if (certificates
        && (!configuration.addCaCertificates(
                path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString)
            || configuration.caCertificates() != certificates.value()))
        certificates = u"changed"_s;
    if (!certificates) {
        Log::error(LogCategory::performance,
            LogLine(u"extra_ca_certificates_ignored")
                .field(u"variable", extraCertificatesVariable)
                .field(u"reason", certificates.error())
                .field(u"path", path)
                .field(u"trusted", u"system_roots_only"));
        return QSslConfiguration::defaultConfiguration();
    }
    Log::info(LogCategory::performance,
        LogLine(u"extra_ca_certificates_trusted")
            .field(u"variable", extraCertificatesVariable)
            .field(u"count", certificates.value().size())
            .field(u"path", path));
    return configuration;
}

} // namespace

CloudSessionConfiguration CloudSessionConfiguration::current()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> environment;
    if (system.contains(extraCertificatesVariable))
        environment.insert(extraCertificatesVariable, system.value(extraCertificatesVariable));
    return resolve(environment);
}

CloudSessionConfiguration CloudSessionConfiguration::resolve(
    const QHash<QString, QString> &environment)
{
    const QString path = environment.value(extraCertificatesVariable);
    if (path.isEmpty())
        return {};
    return {.ssl = SharedTlsConfiguration([path] { return trustingExtraCertificates(path); })};
}

QUrl cloudURL(const QString &baseURL, QStringView route)
{
    QUrl url(baseURL);
    QString path = url.path(QUrl::FullyDecoded);
    for (const auto component : route.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += component;
    }
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

CloudRequest jsonPostRequest(const QString &baseURL, QStringView route, QByteArray body,
    std::chrono::milliseconds timeout, const std::optional<QString> &sessionToken)
{
    CloudRequest request {
        .url = cloudURL(baseURL, route),
        .method = "POST",
        .headers = {{"Content-Type", "application/json"}},
        .body = std::move(body),
        .timeout = timeout,
    };
    if (sessionToken)
        request.headers.emplaceBack("Authorization", sessionToken->toUtf8());
    return request;
}

QCoro::Task<Result<CloudResponse, Failure<QuilloCloudError>>> performCloudRequest(
    CloudRequest request, CloudSessionConfiguration configuration, std::stop_token token)
{
    // The TLS settings are made on a thread of their own the first time; this thread goes on
    // meanwhile.
    const std::optional<QSslConfiguration> ssl = co_await configuration.ssl.value(token);
    if (!ssl || token.stop_requested())
        co_return Cancellation {};

    // A request Qt may send again travels on the connection the configuration keeps alive, which
    // Qt reopens when the server closed it meanwhile. Any other has a manager and a connection of
    // its own, closed with it, and a body that cannot be rewound: it reaches the server at most
    // once.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager *manager = nullptr;
    std::optional<ConnectionTurns::Turn> turn;
    if (const auto keptAlive = maySendAgain(request) && !request.takesLong
            ? configuration.ssl.keptAlive()
            : std::nullopt) {
        manager = &keptAlive->manager;
        turn = co_await keptAlive->turns.take(keptAlivePatience, *configuration.clock, token);
        if (!turn)
            co_return Cancellation {};
    } else {
        ownManager = makeNetworkAccessManager();
        manager = ownManager.get();
    }
    // Outlives the reply that reads it.
    OnceReadBody body(request.body);
    // The body of a request on its own connection waits until that connection is encrypted and
    // its send buffer made small: the system's would take the body at once on a fast link, and
    // report no progress while it drains slowly over a slow one.
    const bool limitsSendBuffer = ownManager && configuration.sendBuffers && !request.body.isEmpty()
        && request.url.scheme() == u"https";
    SocketSendBuffers::Snapshot connectionsBefore;
    if (limitsSendBuffer) {
        connectionsBefore = configuration.sendBuffers->openConnections();
        body.hold();
    }
    std::unique_ptr<QNetworkReply> reply(manager->sendCustomRequest(
        networkRequest(request, *ssl), request.method, maySendAgain(request) ? nullptr : &body));
    if (limitsSendBuffer) {
        QObject::connect(reply.get(), &QNetworkReply::encrypted, reply.get(), [&] {
            // A request cancelled as its owners went may hear of its connection after the
            // buffers' owner has gone too.
            if (token.stop_requested())
                return;
            configuration.sendBuffers->limitNewConnections(
                connectionsBefore, quint16(request.url.port(443)), uploadSendBufferBytes);
            body.release();
        });
    }

    // The time-out is a limit on silence: each wait ends when bytes move or the reply ends, and
    // the next starts the limit again, so a slow transfer that keeps moving runs as long as it
    // needs.
    TransferActivity activity(*reply);
    while (!reply->isFinished()) {
        const auto wait = co_await waitForSignal(
            &activity, &TransferActivity::happened, request.timeout, *configuration.clock, token);
        if (wait.outcome == WaitOutcome::completed && !token.stop_requested()
            && exceedsReplySize(*reply, request.maximumReplySize)) {
            // What has arrived is dropped with the connection; no more is read. A status that
            // refuses the request still says why, without its body.
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            reply->abort();
            if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
                co_return CloudResponse {QByteArray(), status.toInt()};
            co_return QuilloCloudError::invalidResponse;
        }
        if (wait.outcome == WaitOutcome::completed)
            continue;
        // Closes the connection at once; the server sees the request abandoned.
        reply->abort();
        if (wait.outcome == WaitOutcome::cancelled || token.stop_requested())
            co_return Cancellation {};
        co_return QuilloCloudError::timedOut;
    }
    // A reply that arrived after the caller gave up is dropped.
    if (token.stop_requested())
        co_return Cancellation {};

    const auto error = reply->error();
    if (isTransportError(error))
        co_return error == QNetworkReply::TimeoutError ? QuilloCloudError::timedOut
                                                       : QuilloCloudError::unavailable;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return QuilloCloudError::unavailable;
    CloudResponse response {reply->readAll(), status.toInt()};
    // The reply goes before its manager: the manager is its parent. A manager whose request
    // ended with a complete reply is kept alive or ends off this thread; one whose request was
    // abandoned ends here, with the connection it was still opening.
    reply.reset();
    if (ownManager)
        configuration.ssl.adoptAsKeptAlive(std::move(ownManager));
    co_return response;
}

std::optional<QuilloCloudError> validateCloudResponse(const CloudResponse &response)
{
    if (response.body.size() > maximumValidatedBodySize)
        return QuilloCloudError::invalidResponse;
    if (!response.statusCode)
        return QuilloCloudError::invalidResponse;
    const int status = *response.statusCode;
    if (status >= 200 && status <= 299)
        return std::nullopt;
    switch (status) {
    case 401:
        return QuilloCloudError::unauthorized;
    case 403:
        return QuilloCloudError::forbidden;
    case 409:
        return QuilloCloudError::duplicate;
    case 429:
        return QuilloCloudError::rateLimited;
    case 504:
        return QuilloCloudError::timedOut;
    default:
        break;
    }
    if (status >= 500 && status <= 599)
        return QuilloCloudError::unavailable;
    return QuilloCloudError::invalidResponse;
}

} // namespace Quillo
