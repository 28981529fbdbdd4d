#pragma once

#include "Audio/AudioChunk.h"
#include "Audio/RecordingArchiving.h"
#include "Audio/Speech/RealtimeTranscribing.h"
#include "Audio/SystemAudioBehavior.h"
#include "Dictation/RecordingStartupContext.h"
#include "Support/Clock.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AudioCuePlaying;
class DictationAudioCapturing;
class DictationSystemAudioControlling;

// What a recording does before capture starts, read once when it is prepared: a change of the
// settings during the start-up does not reach it.
struct RecordingOptions
{
    bool startCueEnabled = false;
    SystemAudioBehavior systemAudioBehavior = SystemAudioBehavior::mute;
};

// When a realtime client that is done with is closed: on a later turn of the main thread, since
// its end may come from inside one of the client's own signals, or at once, as termination
// closes it while the event loop still runs for its closing handshake. Nobody waits for the close.
enum class ClientClosing {
    later,
    now,
};
void closeRealtimeClient(std::shared_ptr<RealtimeTranscribing> client, ClientClosing closing);

// The microphone side of a dictation: for each recording a new realtime client and archive, the
// start cue, system audio lowered, and capture, whose chunks go to the client and the archive and
// whose level is reported on the main thread. Holds at most one recording start-up; the session
// that claims it keeps using its client after the start-up is released. Main thread only.
class RecordingPipeline final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        RealtimeClientFactory makeRealtimeClient;
        RecordingArchiveFactory makeRecordingArchive;
        std::shared_ptr<DictationAudioCapturing> audioCapture;
        std::shared_ptr<AudioCuePlaying> audioCuePlayer;
        std::shared_ptr<DictationSystemAudioControlling> systemAudio;
        Clock *clock = &SystemClock::shared();
    };

    explicit RecordingPipeline(Services services, QObject *parent = nullptr);
    ~RecordingPipeline() override;

    // Starts a new recording ahead of the session `sessionID` that will use it (none while it is
    // provisional); replaces a held start-up without stopping it.
    std::shared_ptr<RecordingStartupContext> prepare(
        std::optional<QUuid> sessionID, RecordingOptions options);
    // Ends the recording being prepared or running. Stops the cue and the capture and restores
    // the system audio even when no start-up is held, since a released one may have left them
    // running. The start-up's client is closed too, unless a session owns it.
    void stop(bool sessionOwnsClient, ClientClosing closing = ClientClosing::later);
    // Stops the start-up only while no session has claimed it.
    void cancelProvisional();
    // Forgets the start-up and cancels its tasks once its audio belongs to someone else.
    void release();
    // Stops capture and gives the other applications their sound back; the start-up, its
    // archive and its client stay as they are. The client has every chunk captured when this
    // returns.
    void stopCapture();
    // The recording's start time no longer counts for the session.
    void forgetRecordingStart() { m_recordingStartedAt.reset(); }

    const std::shared_ptr<RecordingStartupContext> &startup() const { return m_startup; }
    // A start-up exists that no session has claimed yet.
    bool hasProvisionalStartup() const { return m_startup && !m_startup->sessionID; }
    // Uptime taken just before capture started; none while nothing is captured.
    std::optional<std::chrono::nanoseconds> recordingStartedAt() const
    {
        return m_recordingStartedAt;
    }

    // The level of each chunk, on the main thread, with the start-up it belongs to.
    std::function<void(const QUuid &startupID, double level)> onLevel;

Q_SIGNALS:
    // A start-up was prepared, or the one held was stopped or released.
    void startupChanged();

private:
    // Capture thread: touches nothing of the pipeline.
    static void fanOut(const AudioChunk &chunk, const QPointer<RecordingPipeline> &pipeline,
        const std::shared_ptr<RealtimeTranscribing> &client,
        const std::shared_ptr<RecordingArchiving> &archive, const QUuid &startupID, Clock &clock);
    bool isCurrent(const QUuid &startupID) const { return m_startup && m_startup->id == startupID; }

    Services services;
    std::shared_ptr<RecordingStartupContext> m_startup;
    std::optional<std::chrono::nanoseconds> m_recordingStartedAt;
};

} // namespace Quillo
