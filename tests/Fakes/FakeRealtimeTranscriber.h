#pragma once

#include "Audio/Speech/RealtimeTranscribing.h"
#include "Fakes/PendingReply.h"

#include <vector>

namespace Quillo {

// A realtime speech client without a websocket. It keeps the client's rules: audio is accepted
// only after `prepare` and until finishing, failure or close; audio queued before the connection
// is ready counts against the 640000-byte limit, whose overflow fails the client through its
// `failed` signal; a second `connect` is refused. Readiness comes at once unless the test holds it
// (`readyAtOnce` false) and answers through `readyReply`; `finish` waits for `finishReply`.
class FakeRealtimeTranscriber final : public RealtimeTranscribing
{
public:
    enum class Call {
        prepare,
        setContextTerms,
        setTranslationTargetLanguage,
        connect,
        waitUntilReady,
        append,
        finish,
        close,
    };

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

    // The service's side.
    void emitTranscript(const QString &text);
    // A failure outside any call: the client keeps it as its terminal error and reports it.
    void fail(const RealtimeTranscriptionError &error);

    bool isReady() const { return ready; }
    bool isClosed() const { return closed; }
    const std::optional<RealtimeTranscriptionError> &terminalError() const { return terminal; }

    std::vector<Call> calls;
    // Accepted chunks, in order; `sentAudio` those that reached the service.
    std::vector<QByteArray> acceptedAudio;
    std::vector<QByteArray> sentAudio;
    QStringList contextTerms;
    std::optional<QString> translationTargetLanguage;
    // The key of the last successful connect (a secret of the test's own making).
    std::optional<QString> connectedKey;
    std::optional<RealtimeTranscriptionError> nextConnectError;
    bool readyAtOnce = true;
    // An answer of none makes the client ready.
    PendingReply<std::optional<RealtimeTranscriptionError>> readyReply;
    PendingReply<Result<RealtimeTranscript, RealtimeTranscriptionError>> finishReply;

private:
    void sendQueued();

    std::vector<QByteArray> queued;
    qsizetype queuedBytes = 0;
    bool acceptsAudio = false;
    bool connected = false;
    bool ready = false;
    bool finishing = false;
    bool closed = false;
    std::optional<RealtimeTranscriptionError> terminal;
};

// The model's factory of realtime clients, keeping each client it made.
class FakeRealtimeClientFactory
{
public:
    RealtimeClientFactory factory();

    std::vector<std::shared_ptr<FakeRealtimeTranscriber>> made;
};

} // namespace Quillo
