#pragma once

#include "Audio/Speech/RealtimeTranscriptionError.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

// What a finished realtime stream yields: the transcript and, for a translation dictation, its
// translation.
struct RealtimeTranscript
{
    QString transcript;
    std::optional<QString> translation;

    bool operator==(const RealtimeTranscript &) const = default;
};

// Streams the audio of one recording to the realtime speech service and returns its transcript.
// One client serves one recording. It is confined to the main thread: every operation is called
// there, and it signals there.
//
// Order of calls: `prepare` (audio is accepted and queued from then on), any number of `append`
// calls, `setContextTerms` and `setTranslationTargetLanguage` (after `prepare`, which clears
// both), `connect`, `waitUntilReady` (the queued audio flows out), more `append` calls, `finish`,
// `close`.
class RealtimeTranscribing : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Resets the client for a new recording and makes it accept audio before it is connected.
    // Cannot fail.
    virtual void prepare() = 0;
    // Personal-vocabulary terms for the start request, already validated.
    virtual void setContextTerms(QStringList terms) = 0;
    // Two-letter target language of a translation dictation, or none for a plain dictation.
    virtual void setTranslationTargetLanguage(std::optional<QString> languageCode) = 0;

    // Opens the websocket and starts sending the start request built from `apiKey` (a secret),
    // the context terms and the translation target; returns once the send has begun, without
    // waiting for the service. Fails with the client's terminal error, or `invalidResponse` when
    // a connection already exists or the request cannot be made.
    virtual std::optional<RealtimeTranscriptionError> connect(const QString &apiKey) = 0;
    // Completes once the start request has been sent; the connection is then ready, replies are
    // received and the queued audio is sent. `notConnected` without `connect`. A connection that
    // does not open closes the client and fails: `notConnected` when the service cannot be
    // reached, `server` when it refuses the upgrade, `timedOut` when it is not open within a
    // minute, or the websocket layer's error; so does a failed send of the start request.
    virtual QCoro::Task<std::optional<Failure<RealtimeTranscriptionError>>> waitUntilReady(
        std::stop_token token)
        = 0;
    // Queues one PCM chunk for sending. A finishing, finished or failed client drops it; more
    // than 640000 bytes waiting to be sent (not connected yet, or not taken by the network) fail
    // the client with `audioBufferExceeded`.
    virtual void append(const QByteArray &pcm) = 0;
    // Ends the stream: sends the remaining audio, asks the service to finalize and returns the
    // texts. Fails with `notConnected`, `timedOut`, the terminal error or a send error.
    virtual QCoro::Task<Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>> finish(
        std::stop_token token)
        = 0;
    // Closes the websocket normally (code 1000), cancels the client's work and empties its
    // queue. Safe at any time and more than once; cannot fail.
    virtual void close() = 0;

Q_SIGNALS:
    // The live transcript text.
    void transcriptChanged(const QString &text);
    // The localized text of the error that failed the client. The only channel for errors that
    // arise outside a call (receive, send, queue overflow), so it may be emitted from inside
    // `append`: a receiver defers its work rather than acting in the middle of the call.
    void failed(const QString &message);
};

// Makes the new, idle client of each recording.
using RealtimeClientFactory = std::function<std::shared_ptr<RealtimeTranscribing>()>;

} // namespace Quillo
