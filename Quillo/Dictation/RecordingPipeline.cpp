/*
 * Runs a recording from its first preparation to the end of capture. `prepare` returns a startup
 * context at once and leaves the work to two tasks: one prepares the realtime client, the other
 * waits for that, plays the cue, adjusts the system audio and starts capture, reporting through a
 * completion. Captured chunks then fan out to the archive, the client and the level callback.
 * `stop` can come at any suspension, so the audio task checks after each wait that its startup is
 * still the current one.
 */
#include "Dictation/RecordingPipeline.h"

#include "Audio/AudioCuePlaying.h"
#include "Audio/DictationAudioCapturing.h"
#include "Audio/DictationSystemAudioControlling.h"

#include <QCoreApplication>

#include <utility>

namespace Quillo {

namespace {

// Runs `work` on the main thread's next turn, from any thread.
template<typename Work>
void postToMainThread(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

void closeRealtimeClient(std::shared_ptr<RealtimeTranscribing> client, ClientClosing closing)
{
    if (!client)
        return;
    if (closing == ClientClosing::now)
        client->close();
    else
        postToMainThread([client = std::move(client)] { client->close(); });
}

RecordingPipeline::RecordingPipeline(Services services, QObject *parent)
    : QObject(parent), services(std::move(services))
{ }

RecordingPipeline::~RecordingPipeline() = default;

std::shared_ptr<RecordingStartupContext> RecordingPipeline::prepare(
    std::optional<QUuid> sessionID, RecordingOptions options)
{
    auto realtimeClient = services.makeRealtimeClient();
    auto startup = std::make_shared<RecordingStartupContext>(
        realtimeClient, services.makeRecordingArchive(), sessionID);
    m_startup = startup;

    startup->prepareTask
        = TaskHandle::start([realtimeClient, completion = startup->prepareCompletion](
                                std::stop_token token) -> QCoro::Task<> {
              if (!token.stop_requested())
                  realtimeClient->prepare();
              // Completed even when the task was cancelled, so the audio task waiting on it can go
              // on to its own check. It says that `prepare` was called or skipped, not that the
              // client is connected.
              completion->complete({});
              co_return;
          });

    const QPointer<RecordingPipeline> pipeline(this);
    // Held weakly because the startup holds this task's handle: the task should not keep its own
    // recording alive while it waits.
    const std::weak_ptr<RecordingStartupContext> weakStartup = startup;
    startup->audioStartTask = TaskHandle::start(
        [pipeline, weakStartup, startupID = startup->id, options, realtimeClient,
            prepared = startup->prepareCompletion,
            completion = startup->audioStartCompletion](std::stop_token token) -> QCoro::Task<> {
            // The order matters: `pipeline` is tested before it is dereferenced. The ID comparison
            // also catches a newer startup that has replaced this one.
            const auto isStillCurrent = [&] {
                return pipeline && weakStartup.lock() && !token.stop_requested()
                    && pipeline->isCurrent(startupID);
            };

            co_await prepared->wait(token);
            if (!isStillCurrent()) {
                completion->complete(Cancellation {});
                co_return;
            }

            // The cue sounds at full volume, before other sound is lowered.
            if (options.startCueEnabled) {
                const auto cuePlayer = pipeline->services.audioCuePlayer;
                co_await cuePlayer->play(cuePlayer->startSound());
                if (!isStillCurrent()) {
                    completion->complete(Cancellation {});
                    co_return;
                }
            }

            // Copies: the pipeline may go while the sound server answers.
            const auto systemAudio = pipeline->services.systemAudio;
            const auto audioCapture = pipeline->services.audioCapture;
            const auto behavior = options.systemAudioBehavior;
            co_await systemAudio->applySystemAudioBehavior(behavior);
            // A stop meanwhile has asked for the way back itself.
            if (!isStillCurrent()) {
                completion->complete(Cancellation {});
                co_return;
            }
            // Read before capture starts but published only on success: if the start takes from
            // 20.0 to 20.3, the recording counts from 20.0.
            const auto startedAt = pipeline->services.clock->uptime();
            // Cannot be null: the check above locked it and nothing has been awaited since. This
            // strong reference then keeps the context alive through the capture start.
            const auto startup = weakStartup.lock();
            const AudioChunkHandler fanOutChunk
                = [pipeline, realtimeClient, archive = startup->archive, startupID,
                      clock = pipeline->services.clock](const AudioChunk &chunk) {
                      fanOut(chunk, pipeline, realtimeClient, archive, startupID, *clock);
                  };
            const auto failure = co_await audioCapture->start(fanOutChunk);
            // A stop meanwhile has ended the start and restored the system audio.
            if (!isStillCurrent()) {
                completion->complete(Cancellation {});
                co_return;
            }
            if (failure) {
                // No stop has run in this case, so the system audio is restored here. `m_startup`
                // stays set; the failure is reported only through the completion.
                systemAudio->restore();
                completion->complete(*failure);
                co_return;
            }
            startup->recordingStartedAt = startedAt;
            pipeline->m_recordingStartedAt = startedAt;
            completion->complete(std::nullopt);
        });

    Q_EMIT startupChanged();
    return startup;
}

// Also works without a startup, as after `release`: cue, capture and system audio are still ended,
// but no client is closed and no change is signalled.
void RecordingPipeline::stop(bool sessionOwnsClient, ClientClosing closing)
{
    const auto startup = std::exchange(m_startup, nullptr);
    if (startup) {
        startup->prepareTask.cancel();
        startup->audioStartTask.cancel();
        startup->archive->disable();
    }

    services.audioCuePlayer->stopActiveCue();
    stopCapture();
    m_recordingStartedAt.reset();

    // Closed only after `stopCapture`, which hands the last waiting chunks to this client.
    if (startup && !sessionOwnsClient)
        closeRealtimeClient(startup->realtimeClient, closing);
    if (startup)
        Q_EMIT startupChanged();
}

void RecordingPipeline::cancelProvisional()
{
    if (hasProvisionalStartup())
        stop(false);
}

// Gives up the startup and cancels its tasks but leaves capture, archive, client and start time as
// they are, so a recording under way goes on.
void RecordingPipeline::release()
{
    if (const auto startup = std::exchange(m_startup, nullptr)) {
        startup->prepareTask.cancel();
        startup->audioStartTask.cancel();
        Q_EMIT startupChanged();
    }
}

void RecordingPipeline::stopCapture()
{
    services.audioCapture->stop();
    // The chunks captured so far reach the client before anything else is asked of it.
    services.clock->makeWaitingCalls();
    services.systemAudio->restore();
}

void RecordingPipeline::fanOut(const AudioChunk &chunk, const QPointer<RecordingPipeline> &pipeline,
    const std::shared_ptr<RealtimeTranscribing> &client,
    const std::shared_ptr<RecordingArchiving> &archive, const QUuid &startupID, Clock &clock)
{
    // The archive only queues the chunk for its own worker; the client and the level are the
    // main thread's, reached with one call per chunk. While an animation's frame alarm runs, the
    // call is made right after its next tick.
    archive->append(chunk.pcm);
    // The call owns copies of all it needs, since `chunk` is only a reference. The client gets its
    // audio even if the pipeline is gone by then; only the level is dropped.
    clock.callOnMainThread([pipeline, client, startupID, pcm = chunk.pcm, level = chunk.level] {
        client->append(pcm);
        if (pipeline && pipeline->onLevel)
            pipeline->onLevel(startupID, level);
    });
}

} // namespace Quillo
