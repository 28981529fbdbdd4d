/*
 * Walks a client through prepare, connect, readiness, audio and finish, guarding each step with a
 * few flags and one terminal error. Audio gathers in a queue until the client is ready, and from
 * then on passes through it at once. Each interface call is recorded before its checks, so refused
 * calls show up in `calls` too.
 */
#include "Fakes/FakeRealtimeTranscriber.h"

namespace Quillo {
namespace {

constexpr qsizetype queueLimit = 640000;

} // namespace

void FakeRealtimeTranscriber::prepare()
{
    // Resets the session's state but keeps the records, such as `calls` and `sentAudio`, so they
    // run on across sessions.
    calls.push_back(Call::prepare);
    queued.clear();
    queuedBytes = 0;
    contextTerms.clear();
    translationTargetLanguage.reset();
    terminal.reset();
    connected = ready = finishing = closed = false;
    acceptsAudio = true;
}

void FakeRealtimeTranscriber::setContextTerms(QStringList terms)
{
    calls.push_back(Call::setContextTerms);
    contextTerms = std::move(terms);
}

void FakeRealtimeTranscriber::setTranslationTargetLanguage(std::optional<QString> languageCode)
{
    calls.push_back(Call::setTranslationTargetLanguage);
    translationTargetLanguage = std::move(languageCode);
}

std::optional<RealtimeTranscriptionError> FakeRealtimeTranscriber::connect(const QString &apiKey)
{
    calls.push_back(Call::connect);
    if (terminal)
        return terminal;
    if (connected)
        return SonioxClientError::invalidResponse();
    // Checked last, so a connect refused for another reason leaves the scripted error for a later
    // one.
    if (nextConnectError)
        return std::exchange(nextConnectError, std::nullopt);
    connected = true;
    connectedKey = apiKey;
    return std::nullopt;
}

QCoro::Task<std::optional<Failure<RealtimeTranscriptionError>>>
FakeRealtimeTranscriber::waitUntilReady(std::stop_token token)
{
    calls.push_back(Call::waitUntilReady);
    if (!connected)
        co_return SonioxClientError::notConnected();
    // An answer given beforehand is used even when `readyAtOnce` is true, so a test can script a
    // refusal without holding the client.
    if (!readyAtOnce || readyReply.hasAnswer()) {
        const auto answer = co_await readyReply.wait(token);
        if (!answer)
            co_return Cancellation {};
        // The outer optional tells whether the wait got an answer, the inner one whether that
        // answer is an error.
        if (*answer) {
            close();
            co_return **answer;
        }
    }
    ready = true;
    sendQueued();
    co_return std::nullopt;
}

void FakeRealtimeTranscriber::append(const QByteArray &pcm)
{
    calls.push_back(Call::append);
    if (!acceptsAudio || finishing || closed || terminal)
        return;
    acceptedAudio.push_back(pcm);
    queued.push_back(pcm);
    queuedBytes += pcm.size();
    if (ready) {
        sendQueued();
        return;
    }
    // The limit itself still fits: 640000 queued bytes pass, and 2 more make 640002 and fail the
    // client. The overflowing chunk is already in `acceptedAudio` by then.
    if (queuedBytes > queueLimit)
        fail(SonioxClientError::audioBufferExceeded());
}

QCoro::Task<Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>>
FakeRealtimeTranscriber::finish(std::stop_token token)
{
    calls.push_back(Call::finish);
    if (terminal)
        co_return *terminal;
    if (!ready)
        co_return SonioxClientError::notConnected();
    // Set before the wait, so audio appended while the answer is pending is dropped.
    finishing = true;
    auto answer = co_await finishReply.wait(token);
    if (!answer)
        co_return Cancellation {};
    if (!answer->hasValue())
        co_return answer->error();
    co_return std::move(*answer).value();
}

void FakeRealtimeTranscriber::close()
{
    calls.push_back(Call::close);
    closed = true;
    ready = false;
    queued.clear();
    queuedBytes = 0;
}

void FakeRealtimeTranscriber::emitTranscript(const QString &text)
{
    Q_EMIT transcriptChanged(text);
}

void FakeRealtimeTranscriber::fail(const RealtimeTranscriptionError &error)
{
    // The first failure wins: later ones neither replace it nor signal again.
    if (terminal)
        return;
    terminal = error;
    queued.clear();
    queuedBytes = 0;
    Q_EMIT failed(localizedDescription(error));
}

void FakeRealtimeTranscriber::sendQueued()
{
    for (QByteArray &chunk : queued)
        sentAudio.push_back(std::move(chunk));
    queued.clear();
    queuedBytes = 0;
}

RealtimeClientFactory FakeRealtimeClientFactory::factory()
{
    // The closure holds a plain pointer to this factory, which therefore has to outlive it.
    return [this] {
        auto client = std::make_shared<FakeRealtimeTranscriber>();
        made.push_back(client);
        return std::shared_ptr<RealtimeTranscribing>(client);
    };
}

} // namespace Quillo
