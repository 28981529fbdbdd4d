#include "Audio/Speech/SonioxRealtimeClient.h"

#include "Audio/Speech/SonioxResponse.h"
#include "Audio/Speech/SonioxStartRequest.h"
#include "Audio/Speech/WebSocketClosingHandshake.h"
#include "Backend/ServerURL.h"
#include "Localization/L10n.h"
#include "Support/SignalWait.h"
#include "Support/Unicode.h"

#include <QAbstractSocket>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QWebSocketProtocol>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

const QString finalizeRequest = u"{\"type\":\"finalize\"}"_s;

// A bound for waits that have no deadline of their own; they loop until their event comes.
constexpr std::chrono::nanoseconds unboundedWaitSlice = 1h;
// How long a closed socket may take for its closing handshake before it is dropped.
constexpr std::chrono::nanoseconds closingHandshakeLimit = 5s;

const QByteArray &trailingSilence()
{
    static const QByteArray silence(SonioxRealtimeClient::trailingSilenceBytes, '\0');
    return silence;
}

} // namespace

SonioxRealtimeClient::SonioxRealtimeClient(QUrl endpoint, CloudSessionConfiguration session)
    : endpoint(std::move(endpoint)), session(std::move(session))
{ }

SonioxRealtimeClient::~SonioxRealtimeClient()
{
    if (socket)
        retire(socket.data());
}

QUrl SonioxRealtimeClient::defaultEndpoint()
{
    return QUrl(u"wss://stt-rt.soniox.com/transcribe-websocket"_s);
}

std::optional<QUrl> SonioxRealtimeClient::validatedEndpoint(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return validatedServerURL(Unicode::trimmed(*text), u"wss", {u"/transcribe-websocket"_s});
}

QUrl SonioxRealtimeClient::resolveEndpoint(const QHash<QString, QString> &environment)
{
    const auto found = environment.constFind(u"QUILLO_SPEECH_WEBSOCKET_URL"_s);
    if (found == environment.constEnd())
        return defaultEndpoint();
    return validatedEndpoint(*found).value_or(defaultEndpoint());
}

QUrl SonioxRealtimeClient::currentEndpoint()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> environment;
    const QString name = u"QUILLO_SPEECH_WEBSOCKET_URL"_s;
    if (system.contains(name))
        environment.insert(name, system.value(name));
    return resolveEndpoint(environment);
}

RealtimeClientFactory SonioxRealtimeClient::factory(
    QUrl endpoint, CloudSessionConfiguration session)
{
    return [endpoint = std::move(endpoint), session = std::move(session)] {
        return std::make_shared<SonioxRealtimeClient>(endpoint, session);
    };
}

void SonioxRealtimeClient::prepare()
{
    close();
    accumulator = {};
    queuedAudio.clear();
    queuedAudioBytes = 0;
    unwrittenAudioBytes = 0;
    terminalError.reset();
    isFinishing = isFinished = isConnectionReady = false;
    isPreparedForAudio = true;
    contextTerms.clear();
    translationTargetLanguage.reset();
}

void SonioxRealtimeClient::setContextTerms(QStringList terms)
{
    contextTerms = std::move(terms);
}

void SonioxRealtimeClient::setTranslationTargetLanguage(std::optional<QString> languageCode)
{
    translationTargetLanguage = std::move(languageCode);
}

std::optional<RealtimeTranscriptionError> SonioxRealtimeClient::connect(const QString &apiKey)
{
    if (!isPreparedForAudio)
        prepare();
    if (terminalError)
        return terminalError;
    if (socket || opening != Opening::none)
        return SonioxClientError::invalidResponse();

    isConnectionReady = false;
    startRequestText
        = SonioxStartRequest::make(apiKey, contextTerms, translationTargetLanguage).encoded();

    QNetworkRequest request(endpoint);
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());

    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(socket, &QWebSocket::connected, this, [this] { handleConnected(); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError error) { handleSocketFailure(error); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] { handleSocketFailure(); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
        [this](const QString &text) { handleMessage(text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray &bytes) { handleMessage(bytes); });
    // Over TLS these are the encrypted bytes the TCP socket wrote: what actually left.
    QObject::connect(socket, &QWebSocket::bytesWritten, this,
        [this](qint64 bytes) { handleBytesWritten(bytes); });
    // Set first: a socket may report a failure from inside open().
    opening = Opening::inProgress;
    hasReachedService = false;
    openingAlarm = session.clock->wakeAfter(connectTimeout, [this] { handleOpeningTimeout(); });
    if (const std::optional<QSslConfiguration> ssl = session.ssl.ready()) {
        socket->setSslConfiguration(*ssl);
        socket->open(request);
        return std::nullopt;
    }
    // The TLS settings are being made on a thread of their own: the socket opens once they are,
    // within the opening's time-out.
    trustWait = TaskHandle::start(this,
        [request, opened = QPointer<QWebSocket>(socket), ssl = session.ssl](
            TaskTarget<SonioxRealtimeClient> self) -> QCoro::Task<> {
            const std::optional<QSslConfiguration> made = co_await ssl.value(self.stopToken());
            if (!self || !made || !opened || self->socket != opened
                || self->opening != Opening::inProgress)
                co_return;
            opened->setSslConfiguration(*made);
            opened->open(request);
        });
    return std::nullopt;
}

void SonioxRealtimeClient::handleConnected()
{
    if (opening != Opening::inProgress || !socket)
        return;
    openingAlarm.reset();
    socket->sendTextMessage(std::exchange(startRequestText, QString()));
    opening = Opening::requestSent;
    // The service answers only after the start request, so replies are read from now on.
    isReceiving = true;
    Q_EMIT stateChanged();
}

// QWebSocket itself never gives up on a peer that accepted the TCP connection and then stays
// silent, in the TLS handshake or in the upgrade.
void SonioxRealtimeClient::handleOpeningTimeout()
{
    if (opening != Opening::inProgress)
        return;
    startRequestText.clear();
    opening = Opening::failed;
    openingError = SonioxClientError::timedOut();
    // Ends the attempt; what the socket reports while it ends no longer concerns the opening.
    if (socket)
        socket->abort();
    Q_EMIT stateChanged();
}

void SonioxRealtimeClient::handleSocketFailure(std::optional<QAbstractSocket::SocketError> reported)
{
    const auto self = weak_from_this().lock();
    if (opening == Opening::inProgress) {
        openingAlarm.reset();
        startRequestText.clear();
        opening = Opening::failed;
        openingError = openingFailure(reported);
        Q_EMIT stateChanged();
        return;
    }
    if (isReceiving && !isFinished)
        fail(connectionError());
}

// QWebSocket signals a refused TCP connection and a refused upgrade alike, as a refused
// connection, and words both in its own terms ("Unknown error", "QWebSocketPrivate::
// processHandshake: Unhandled http status code: 401 ..."); for a refused upgrade, error() even
// stays the TCP socket's (none). What the user sees is the speech service's text for a service
// that could not be reached or that turned the connection away.
RealtimeTranscriptionError SonioxRealtimeClient::openingFailure(
    std::optional<QAbstractSocket::SocketError> reported) const
{
    if (!hasReachedService)
        return SonioxClientError::notConnected();
    if (reported == QAbstractSocket::ConnectionRefusedError)
        return SonioxClientError::server(
            std::nullopt, L10n::string(u"error.soniox.rejected"), std::nullopt);
    return connectionError();
}

RealtimeConnectionError SonioxRealtimeClient::connectionError() const
{
    if (!socket)
        return {};
    QString description = socket->errorString();
    if (socket->error() == QAbstractSocket::UnknownSocketError && !socket->closeReason().isEmpty())
        description = socket->closeReason();
    return {qint32(socket->error()), description};
}

QCoro::Task<std::optional<Failure<RealtimeTranscriptionError>>>
SonioxRealtimeClient::waitUntilReady(std::stop_token token)
{
    const auto self = weak_from_this().lock();
    if (isConnectionReady)
        co_return std::nullopt;
    if (opening == Opening::none || !socket)
        co_return SonioxClientError::notConnected();

    while (opening == Opening::inProgress) {
        co_await waitForSignal(
            this, &SonioxRealtimeClient::stateChanged, unboundedWaitSlice, *session.clock, token);
        if (token.stop_requested())
            co_return Cancellation {};
    }
    if (opening == Opening::failed) {
        const RealtimeTranscriptionError error
            = openingError.value_or(SonioxClientError::notConnected());
        close();
        co_return error;
    }
    // Closed while opening.
    if (opening != Opening::requestSent)
        co_return Cancellation {};

    opening = Opening::none;
    isConnectionReady = true;
    drainQueue();
    co_return std::nullopt;
}

void SonioxRealtimeClient::handleMessage(const QByteArray &bytes)
{
    if (!isReceiving || isFinished || terminalError)
        return;
    const auto self = weak_from_this().lock();
    const auto response = SonioxResponse::decode(bytes);
    if (!response) {
        fail(SonioxClientError::invalidResponse());
        return;
    }
    if (response->isError()) {
        fail(SonioxClientError::server(response->errorType,
            response->errorMessage.value_or(L10n::string(u"error.soniox.rejected")),
            response->requestID));
        return;
    }
    if (response->tokens) {
        accumulator.appendTokens(*response->tokens);
        Q_EMIT transcriptChanged(accumulator.originalText());
    }
    if (response->finished == true) {
        isFinished = true;
        isReceiving = false;
    }
    Q_EMIT stateChanged();
}

void SonioxRealtimeClient::handleBytesWritten(qint64 bytes)
{
    if (opening == Opening::inProgress)
        hasReachedService = true;
    if (unwrittenAudioBytes == 0)
        return;
    unwrittenAudioBytes = qsizetype(std::max<qint64>(0, unwrittenAudioBytes - bytes));
    if (unwrittenAudioBytes == 0)
        Q_EMIT stateChanged();
}

void SonioxRealtimeClient::append(const QByteArray &pcm)
{
    if (!isPreparedForAudio || isFinishing || terminalError)
        return;
    if (queuedAudioBytes + unwrittenAudioBytes + pcm.size() > queueLimitBytes) {
        fail(SonioxClientError::audioBufferExceeded());
        return;
    }
    queuedAudio.push_back(pcm);
    queuedAudioBytes += pcm.size();
    drainQueue();
}

// A frame is handed to the socket, which writes it as soon as the network takes it; the
// queue therefore only holds audio while the connection is not ready yet, and the socket's
// buffer holds what the network has not taken.
void SonioxRealtimeClient::drainQueue()
{
    if (!isConnectionReady || isDrainingAudio || queuedAudio.empty())
        return;
    isDrainingAudio = true;
    while (!queuedAudio.empty() && !terminalError && socket) {
        const QByteArray chunk = std::move(queuedAudio.front());
        queuedAudio.pop_front();
        queuedAudioBytes -= chunk.size();
        sendAudio(chunk);
    }
    isDrainingAudio = false;
}

void SonioxRealtimeClient::sendAudio(const QByteArray &pcm)
{
    // A socket that is no longer connected takes nothing, and nothing is waiting then.
    unwrittenAudioBytes += qsizetype(socket->sendBinaryMessage(pcm));
}

bool SonioxRealtimeClient::hasUnsentAudio() const
{
    return !queuedAudio.empty() || unwrittenAudioBytes > 0;
}

QCoro::Task<Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>>
SonioxRealtimeClient::finish(std::stop_token token)
{
    const auto self = weak_from_this().lock();
    if (!socket || !isConnectionReady)
        co_return SonioxClientError::notConnected();
    isFinishing = true;

    if (!co_await waitWhile([this] { return socket && hasUnsentAudio(); }, flushWait, token))
        co_return Cancellation {};
    if (terminalError) {
        const auto error = *terminalError;
        close();
        co_return error;
    }
    // Closed while the audio was leaving.
    if (!socket)
        co_return SonioxClientError::notConnected();
    // The socket is closed only once the service said it was finished (or after a failure,
    // handled above).
    if (socket->state() != QAbstractSocket::ConnectedState && !isFinished) {
        const auto error = connectionError();
        close();
        co_return error;
    }
    // Audio still in the socket's buffer goes out before the end messages, but the silence
    // only follows audio that left in time.
    if (!hasUnsentAudio())
        sendAudio(trailingSilence());
    socket->sendTextMessage(finalizeRequest);
    socket->sendTextMessage(QString());

    const auto awaitingResult = [this] {
        return !isFinished && (translationTargetLanguage || !accumulator.hasFinalizationMarker);
    };
    if (!co_await waitWhile(awaitingResult, resultWait, token))
        co_return Cancellation {};
    if (terminalError) {
        const auto error = *terminalError;
        close();
        co_return error;
    }

    const QString transcript = Unicode::trimmed(accumulator.originalText());
    const QString translation = Unicode::trimmed(accumulator.translationText());
    const bool succeeded = translationTargetLanguage
        ? isFinished
        : accumulator.hasFinalizationMarker || isFinished || !transcript.isEmpty();
    close();
    if (!succeeded)
        co_return SonioxClientError::timedOut();
    RealtimeTranscript result {transcript, std::nullopt};
    if (translationTargetLanguage)
        result.translation = translation;
    co_return result;
}

QCoro::Task<bool> SonioxRealtimeClient::waitWhile(
    std::function<bool()> pending, std::chrono::nanoseconds timeout, std::stop_token token)
{
    Clock &clock = *session.clock;
    const auto deadline = clock.continuousTime() + timeout;
    while (!terminalError && pending()) {
        const auto remaining = deadline - clock.continuousTime();
        if (remaining <= std::chrono::nanoseconds::zero())
            break;
        co_await waitForSignal(this, &SonioxRealtimeClient::stateChanged, remaining, clock, token);
        if (token.stop_requested())
            co_return false;
    }
    co_return true;
}

void SonioxRealtimeClient::fail(const RealtimeTranscriptionError &error)
{
    if (terminalError)
        return;
    terminalError = error;
    Q_EMIT failed(localizedDescription(error));
    Q_EMIT stateChanged();
}

void SonioxRealtimeClient::close()
{
    isFinished = true;
    isConnectionReady = false;
    isReceiving = false;
    const bool wasOpening = opening == Opening::inProgress;
    opening = Opening::none;
    openingAlarm.reset();
    trustWait = {};
    openingError.reset();
    startRequestText.clear();
    if (socket)
        retire(std::exchange(socket, nullptr).data());
    queuedAudio.clear();
    queuedAudioBytes = 0;
    unwrittenAudioBytes = 0;
    isDrainingAudio = false;
    isPreparedForAudio = false;
    if (wasOpening)
        Q_EMIT stateChanged();
}

void SonioxRealtimeClient::retire(QWebSocket *closing)
{
    QObject::disconnect(closing, nullptr, this, nullptr);
    WebSocketClosingHandshake::start(closing, *session.clock, closingHandshakeLimit);
}

} // namespace Quillo
