#pragma once

#include "Audio/RecordingArchiving.h"
#include "Audio/Speech/RealtimeTranscribing.h"
#include "Platform/AudioCaptureError.h"
#include "Support/Result.h"
#include "Support/SharedCompletion.h"
#include "Support/TaskHandle.h"

#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace Quillo {

// How the audio start of a recording ended: none once capture runs.
using AudioStartResult = std::optional<Failure<AudioCaptureFailure>>;

// One recording being started or running: its realtime client, its archive and the two tasks that
// prepare the client and start the audio. Provisional until a session claims it (`sessionID`).
// Dropping it cancels its tasks and nothing else; stopping the audio is the model's job.
class RecordingStartupContext final
{
public:
    RecordingStartupContext(std::shared_ptr<RealtimeTranscribing> realtimeClient,
        std::shared_ptr<RecordingArchiving> archive, std::optional<QUuid> sessionID);
    RecordingStartupContext(const RecordingStartupContext &) = delete;
    RecordingStartupContext &operator=(const RecordingStartupContext &) = delete;

    // Identifies this start-up in every asynchronous step.
    const QUuid id;
    const std::shared_ptr<RealtimeTranscribing> realtimeClient;
    // The session that claimed this start-up; none while it is provisional.
    std::optional<QUuid> sessionID;
    TaskHandle prepareTask;
    TaskHandle audioStartTask;
    // Shared with the task bodies, so a task that outlives the context still reports its end.
    const std::shared_ptr<SharedCompletion<std::monostate>> prepareCompletion;
    const std::shared_ptr<SharedCompletion<AudioStartResult>> audioStartCompletion;
    // Uptime taken just before capture started; none until capture runs.
    std::optional<std::chrono::nanoseconds> recordingStartedAt;
    // Pending until a session decides whether the history keeps the audio.
    const std::shared_ptr<RecordingArchiving> archive;
    bool historyStorageEnabled = false;
};

} // namespace Quillo
