#pragma once

#include "Audio/Speech/RealtimeTranscribing.h"
#include "Audio/Speech/TranscriptAccumulator.h"
#include "Backend/CloudRequest.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

// The realtime speech client of one recording, over one secure websocket to the speech
// service. It lives on the main thread (the websocket never blocks it) and signals there. Audio
// appended before the connection is ready waits in a queue; once ready, every chunk is handed to
// the socket at once as its own binary frame. One bound in bytes covers the queue and what the
// socket has not written yet, so a service that stops reading fails the client instead of growing
// the socket's buffer. No keep-alive, reconnection or retry: a broken connection fails the
// dictation.
//
// The temporary key travels twice: in the start request, and as "Authorization: Bearer" on the
// upgrade request, which the service requires of every connection.
class SonioxRealtimeClient final
    : public RealtimeTranscribing
    , public std::enable_shared_from_this<SonioxRealtimeClient>
{
    Q_OBJECT

public:
    static constexpr qsizetype queueLimitBytes = 640000;
    static constexpr qsizetype trailingSilenceBytes = 6400;
    // How long opening the connection (TCP, TLS and the upgrade) may take: a service that
    // accepts it and never answers fails the start with `timedOut` then.
    static constexpr std::chrono::seconds connectTimeout {60};
    // How long `finish` waits for the audio to leave before it ends the stream regardless.
    static constexpr std::chrono::seconds flushWait {2};
    static constexpr std::chrono::seconds resultWait {5};

    // `session` gives the TLS trust (a test service's CA) and the clock of every wait.
    SonioxRealtimeClient(QUrl endpoint, CloudSessionConfiguration session);
    ~SonioxRealtimeClient() override;

    // "wss://stt-rt.soniox.com/transcribe-websocket".
    static QUrl defaultEndpoint();
    // A usable endpoint setting (trimmed): wss, a host, the path "/transcribe-websocket" exactly,
    // no user information, query or fragment.
    static std::optional<QUrl> validatedEndpoint(const std::optional<QString> &text);
    // QUILLO_SPEECH_WEBSOCKET_URL when valid, else the default.
    static QUrl resolveEndpoint(const QHash<QString, QString> &environment);
    static QUrl currentEndpoint();
    // The object graph's factory: a new client per recording.
    static RealtimeClientFactory factory(QUrl endpoint, CloudSessionConfiguration session);

    void prepare() override;
    void setContextTerms(QStringList terms) override;
    void setTranslationTargetLanguage(std::optional<QString> languageCode) override;
    std::optional<RealtimeTranscriptionError> connect(const QString &apiKey) override;
    QCoro::Task<std::optional<Failure<RealtimeTranscriptionError>>> waitUntilReady(
        std::stop_token token) override;
    void append(const QByteArray &pcm) override;
    QCoro::Task<Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>> finish(
        std::stop_token token) override;
    void close() override;

Q_SIGNALS:
    // Anything a wait of this client may be waiting for has changed.
    void stateChanged();

private:
    enum class Opening { none, inProgress, requestSent, failed };

    void handleConnected();
    void handleOpeningTimeout();
    // `reported` is the error the socket signalled; a disconnection signals none.
    void handleSocketFailure(std::optional<QAbstractSocket::SocketError> reported = {});
    void handleMessage(const QByteArray &bytes);
    void handleBytesWritten(qint64 bytes);
    void drainQueue();
    void sendAudio(const QByteArray &pcm);
    bool hasUnsentAudio() const;
    // Waits while `pending` holds and no failure ended the stream, looking again at each change
    // of state, for at most `timeout`; false when `token` asked to stop.
    QCoro::Task<bool> waitWhile(
        std::function<bool()> pending, std::chrono::nanoseconds timeout, std::stop_token token);
    void fail(const RealtimeTranscriptionError &error);
    RealtimeTranscriptionError openingFailure(
        std::optional<QAbstractSocket::SocketError> reported) const;
    RealtimeConnectionError connectionError() const;
    // Hands the socket to its closing handshake, which frees it once the connection ended.
    void retire(QWebSocket *socket);

    const QUrl endpoint;
    const CloudSessionConfiguration session;

    QPointer<QWebSocket> socket;
    Opening opening = Opening::none;
    std::unique_ptr<ClockAlarm> openingAlarm;
    // Waits for the TLS settings when the socket is opened before they are made.
    TaskHandle trustWait;
    // Some byte of the opening (the TLS handshake or the upgrade request) went out: the service
    // accepted the TCP connection.
    bool hasReachedService = false;
    std::optional<RealtimeTranscriptionError> openingError;
    QString startRequestText;
    TranscriptAccumulator accumulator;
    std::deque<QByteArray> queuedAudio;
    qsizetype queuedAudioBytes = 0;
    // Audio handed to the socket that it has not reported written to the network. The reports
    // count frame headers and TLS overhead too, so this errs low, never high.
    qsizetype unwrittenAudioBytes = 0;
    bool isDrainingAudio = false;
    bool isConnectionReady = false;
    bool isReceiving = false;
    bool isFinishing = false;
    bool isFinished = false;
    bool isPreparedForAudio = false;
    std::optional<RealtimeTranscriptionError> terminalError;
    QStringList contextTerms;
    std::optional<QString> translationTargetLanguage;
};

} // namespace Quillo
