/*
 * Runs the start-up, cancelling, failure and end of a dictation, and reacts to changes of the
 * audio input. A start-up prepares the realtime client, plays the cue, adjusts other sound and
 * then starts the capture, whose chunks go to the client, the archive and the level display. A
 * start-up without a session id is provisional and can be dropped silently. Ids mark the current
 * start-up and the current idle timer, so late callbacks of older ones do nothing. The realtime
 * client is closed either with its start-up or with its session.
 */
#include "App/AppModel.h"

#include "Audio/AudioCuePlaying.h"
#include "Audio/DictationAudioCapturing.h"
#include "Audio/DictationSystemAudioControlling.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/RecordingStartupContext.h"
#include "Localization/L10n.h"
#include "Support/Sleep.h"

#include <QCoreApplication>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds failureDisplayDuration = 2800ms;

// Runs `work` on the main thread's next turn, from any thread.
template<typename Work>
void postToMainThread(Work work)
{
    // Queued even when called on the main thread. Work posted from one thread runs in the order it
    // was posted, which keeps the audio chunks in sequence.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

QString selectedDeviceRemovedNotice(const std::optional<QString> &name)
{
    if (!name)
        return L10n::string(u"audio.notice.selected_device_removed_unknown");
    return L10n::format(u"audio.notice.selected_device_removed", {*name});
}

} // namespace

void AppModel::closeRealtimeClient(std::shared_ptr<RealtimeTranscribing> client)
{
    // The lambda holds the client until close has run, and chunks already queued are appended
    // first. Null is accepted, so callers can pass an exchanged pointer unchecked.
    if (client)
        postToMainThread([client = std::move(client)] { client->close(); });
}

std::shared_ptr<RecordingStartupContext> AppModel::prepareRecordingStartup(
    std::optional<QUuid> sessionID)
{
    auto realtimeClient = services.makeRealtimeClient();
    auto startup = std::make_shared<RecordingStartupContext>(
        realtimeClient, services.makeRecordingArchive(), sessionID);
    // Set before the tasks start, because the audio task compares its own id with this one and
    // would otherwise count itself as outdated.
    recordingStartup = startup;

    // Read once: a change of the settings during the start-up does not reach it.
    const bool cueEnabled = m_audioCuesEnabled;
    const SystemAudioBehavior behavior = m_systemAudioBehavior;

    startup->prepareTask
        = TaskHandle::start([realtimeClient, completion = startup->prepareCompletion](
                                std::stop_token token) -> QCoro::Task<> {
              if (!token.stop_requested())
                  realtimeClient->prepare();
              // Completed even when prepare was skipped, since the audio task waits on it.
              completion->complete({});
              co_return;
          });

    const QPointer<AppModel> model(this);
    // The context owns the task that holds this lambda; a strong pointer here would form a cycle
    // and keep both alive.
    const std::weak_ptr<RecordingStartupContext> weakStartup = startup;
    startup->audioStartTask = TaskHandle::start(
        [model, weakStartup, startupID = startup->id, cueEnabled, behavior, realtimeClient,
            prepared = startup->prepareCompletion,
            completion = startup->audioStartCompletion](std::stop_token token) -> QCoro::Task<> {
            // Asked again after each wait: meanwhile the model may have gone, the task may have
            // been stopped, or another start-up may have taken the place of this one.
            const auto isStillCurrent = [&] {
                const auto startup = weakStartup.lock();
                return model && startup && !token.stop_requested() && model->recordingStartup
                    && model->recordingStartup->id == startupID;
            };

            co_await prepared->wait(token);
            if (!isStillCurrent()) {
                // Each way out of this task completes the completion, so that a waiter gets an
                // answer: a cancellation, an error, or nullopt for success.
                completion->complete(Cancellation {});
                co_return;
            }

            // The cue sounds at full volume, before other sound is lowered.
            if (cueEnabled) {
                const auto cuePlayer = model->services.audioCuePlayer;
                co_await cuePlayer->play(cuePlayer->startSound());
                if (!isStillCurrent()) {
                    completion->complete(Cancellation {});
                    co_return;
                }
            }

            model->services.systemAudioMuteController->applySystemAudioBehavior(behavior);
            // Taken before the capture starts but stored only once it has succeeded, so a failed
            // start leaves no start time behind.
            const auto startedAt = model->services.clock->uptime();
            // No wait lies between the last check and this lock, so the context is used without
            // another null test.
            const auto startup = weakStartup.lock();
            const auto failure = model->services.audioCapture->start(
                [model, realtimeClient, archive = startup->archive, startupID](
                    const AudioChunk &chunk) {
                    handleAudioChunk(chunk, model, realtimeClient, archive, startupID);
                });
            if (failure) {
                // The sound behaviour was applied just above, so a failed capture has to undo it
                // here.
                model->services.systemAudioMuteController->restore();
                completion->complete(*failure);
                co_return;
            }
            startup->recordingStartedAt = startedAt;
            model->recordingStartedAt = startedAt;
            completion->complete(std::nullopt);
        });

    return startup;
}

void AppModel::stopRecordingStartup()
{
    // Cleared first, so that the audio task already sees itself as outdated if it runs on while
    // being cancelled.
    const auto startup = std::exchange(recordingStartup, nullptr);
    if (startup) {
        startup->prepareTask.cancel();
        startup->audioStartTask.cancel();
        startup->archive->disable();
    }

    // Also without a start-up: whatever a released one left running ends here.
    services.audioCuePlayer->stopActiveCue();
    // The capture stops before other sound comes back, so the restored sound does not end up in
    // the recording.
    services.audioCapture->stop();
    services.systemAudioMuteController->restore();
    recordingStartedAt.reset();

    // A session client is the same client; it is closed with its session.
    if (startup && !client)
        closeRealtimeClient(startup->realtimeClient);
}

void AppModel::releaseRecordingStartup()
{
    // Only the tasks and the handle go. Unlike stopRecordingStartup, this leaves the capture, the
    // archive and the lowered sound as they are; a later stop ends the capture and restores the
    // sound.
    if (const auto startup = std::exchange(recordingStartup, nullptr)) {
        startup->prepareTask.cancel();
        startup->audioStartTask.cancel();
    }
}

void AppModel::handleAudioChunk(const AudioChunk &chunk, const QPointer<AppModel> &model,
    const std::shared_ptr<RealtimeTranscribing> &client,
    const std::shared_ptr<RecordingArchiving> &archive, const QUuid &startupID)
{
    // The samples are copied into the lambda because the chunk is only a reference and may not
    // outlast this call. The archive is written directly on the calling thread, while the client
    // and the model are used only on the main thread.
    postToMainThread([client, pcm = chunk.pcm] { client->append(pcm); });
    archive->append(chunk.pcm);
    postToMainThread([model, startupID, level = chunk.level] {
        if (model)
            model->publishAudioLevel(startupID, level);
    });
}

void AppModel::publishAudioLevel(const QUuid &startupID, double level)
{
    // No level for a provisional start-up, while connecting, or once the start-up is gone.
    if (!recordingStartup || recordingStartup->id != startupID || !recordingStartup->sessionID
        || !services.sessions->isCurrent(*recordingStartup->sessionID)
        || m_phase.kind() != DictationPhase::Kind::listening)
        return;
    publish(m_audioLevel, level, &AppModel::audioLevelChanged);
}

void AppModel::cancelDictation()
{
    // Before any session exists a cancel only ends the provisional recording.
    if (recordingStartup && !recordingStartup->sessionID) {
        stopRecordingStartup();
        shortcutGesture.pressStartedAt.reset();
        finishWhenListening = false;
        return;
    }

    // A start task may exist before the phase turns busy, so both are checked; with neither there
    // is nothing to cancel.
    if (!m_phase.isBusy() && startTask.id().isNull())
        return;
    // A session whose result is being delivered can no longer be cancelled.
    if (!services.sessions->cancel())
        return;

    shortcutGesture.pressStartedAt.reset();
    finishWhenListening = false;
    // The tasks clear their own handles when they end.
    startTask.cancel();
    stopTask.cancel();
    // Runs while client is still set, so it leaves the closing to the exchange below. With client
    // already taken out, it would close the start-up's client and the exchange would close the
    // same one again. failDictation keeps the same order.
    stopRecordingStartup();
    publish(m_transcript, QString(), &AppModel::transcriptChanged);
    closeRealtimeClient(std::exchange(client, nullptr));
    endDictationSession();
}

void AppModel::cancelRecordingStartup()
{
    if (recordingStartup && !recordingStartup->sessionID)
        stopRecordingStartup();
}

void AppModel::failDictation(const QString &message, std::optional<QString> localizationKey)
{
    // The failure is usually reported from inside one of these tasks: they end on their own.
    startTask.detach();
    startTaskID.reset();
    stopTask.detach();
    stopTaskID.reset();

    shortcutGesture.pressStartedAt.reset();
    finishWhenListening = false;
    clearAudioDeviceNotice();
    stopRecordingStartup();
    publish(m_audioLevel, 0.0, &AppModel::audioLevelChanged);
    recordingStartedAt.reset();
    activeFailureLocalizationKey = std::move(localizationKey);
    setPhase(DictationPhase::failed(message));
    if (onVoiceBarVisibilityChange)
        onVoiceBarVisibilityChange(true);

    auto failedClient = std::exchange(client, nullptr);
    // The session has to end before the idle timer fires, as the timer does nothing while a
    // session snapshot exists.
    services.sessions->end();
    clearSessionPresentation();
    publish(m_transcript, QString(), &AppModel::transcriptChanged);
    closeRealtimeClient(std::move(failedClient));
    scheduleIdleReset(failureDisplayDuration);
}

// Returns everything to idle but does not close a client that is still set; cancelDictation takes
// it out beforehand.
void AppModel::endDictationSession()
{
    shortcutGesture.pressStartedAt.reset();
    finishWhenListening = false;
    stopRecordingStartup();
    activeFailureLocalizationKey.reset();
    services.sessions->end();
    clearSessionPresentation();
    publish(m_transcript, QString(), &AppModel::transcriptChanged);
    publish(m_audioLevel, 0.0, &AppModel::audioLevelChanged);
    setPhase(DictationPhase::idle());
    // The voice bar stays only to finish showing an audio-device notice.
    if (onVoiceBarVisibilityChange)
        onVoiceBarVisibilityChange(m_audioDeviceNotice.has_value());
}

void AppModel::scheduleIdleReset(std::chrono::nanoseconds delay)
{
    const QUuid id = QUuid::createUuid();
    // A newer call replaces this id, so an older timer that still wakes up finds a mismatch and
    // leaves the newer message on screen.
    feedbackID = id;
    feedbackTask = TaskHandle::start(
        this,
        [id, delay](TaskTarget<AppModel> self) -> QCoro::Task<> {
            const auto outcome = co_await sleep(*self->services.clock, delay, self.stopToken());
            if (outcome == SleepOutcome::cancelled || !self)
                co_return;
            // After a failure at 0 s the reset comes at 2.8 s. If a new dictation began at 1 s,
            // its snapshot exists by then and the timer must not end it.
            if (self->feedbackID != id || self->services.sessions->snapshot())
                co_return;
            self->endDictationSession();
        },
        id);
}

void AppModel::handleAudioRouteChange(const AudioInputRouteChange &change)
{
    auto &capture = *services.audioCapture;
    // Read before the device is switched, since the switch may change it. It later decides on
    // preparing, on the source notice and on the error text.
    const bool wasRunning = capture.isRunning();
    publish(m_audioLevel, 0.0, &AppModel::audioLevelChanged);

    // Only an explicit selection names a device; other kinds of change, a removal included, pass
    // nullopt and so set no preference.
    const auto preferred = change.kind == AudioInputRouteChange::Kind::selectedDeviceChanged
        ? change.deviceID
        : std::nullopt;
    auto failure = capture.setPreferredInputDevice(preferred);
    // A switch that succeeds but reports no device still counts as a failure, because there is no
    // input to record from.
    if (!failure && !change.reportedDeviceID())
        failure = AudioCaptureError::unavailableInput();

    // Prepares ahead only when the capture was idle and still is, access is granted and no
    // dictation is finishing.
    if (!failure && !wasRunning && m_microphonePermission == MicrophonePermission::granted
        && m_phase.kind() != DictationPhase::Kind::finishing && !capture.isRunning()
        && !capture.isPrepared())
        failure = capture.prepare();

    if (!failure) {
        if (change.kind == AudioInputRouteChange::Kind::selectedDeviceRemoved) {
            const QString notice = selectedDeviceRemovedNotice(change.name);
            setSettingsMessage(notice, false);
            showAudioDeviceNotice(notice);
        }
        if (wasRunning)
            showMicrophoneSourceNotice();
        return;
    }

    // The next press starts afresh; nothing to tell the user.
    if (recordingStartup && !recordingStartup->sessionID) {
        // The failure stays unreported, but the provisional capture must still be stopped and
        // other sound restored.
        cancelRecordingStartup();
        return;
    }

    const auto key = wasRunning ? u"error.audio.device_change_resume_failed"
                                : u"error.audio.device_change_failed";
    const QString message = L10n::format(key, {localizedDescription(*failure)});
    setSettingsMessage(message, false);
    switch (m_phase.kind()) {
    case DictationPhase::Kind::listening:
        failDictation(message);
        break;
    case DictationPhase::Kind::connecting:
        // failDictation only detaches the start task, so it is cancelled first; otherwise it would
        // go on connecting after the failure.
        startTask.cancel();
        failDictation(message);
        break;
    case DictationPhase::Kind::idle:
    case DictationPhase::Kind::finishing:
    case DictationPhase::Kind::inserted:
    case DictationPhase::Kind::failed:
        // No recording depends on the device in these phases, so the phase stays and a text being
        // finished is not lost.
        showAudioDeviceNotice(message);
        break;
    }
}

} // namespace Quillo
