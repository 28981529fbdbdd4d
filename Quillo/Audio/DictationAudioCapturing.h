#pragma once

#include "Audio/AudioChunk.h"
#include "Platform/AudioCaptureError.h"
#include "Platform/AudioInputDevice.h"

#include <QCoroTask>

#include <optional>

namespace Quillo {

// Captures the microphone as 16 kHz mono PCM for a dictation. Every operation is called on the
// main thread; all but `start` are synchronous, and only the chunk handler runs elsewhere (on the
// capture thread).
//
// States: bare (nothing built) -> configured (device, formats, converter and tap in place) ->
// prepared (the engine is prepared too) -> running. `stop` goes back to prepared, so the next
// start is only the engine start; `shutdown` goes back to bare.
class DictationAudioCapturing
{
public:
    virtual ~DictationAudioCapturing() = default;

    virtual bool isRunning() const = 0;
    // Pre-warmed and the engine prepared, not started since.
    virtual bool isPrepared() const = 0;
    // The device chosen by the user; none follows the system default input.
    virtual std::optional<AudioDeviceID> preferredInputDeviceID() const = 0;
    // While running, the device capture really uses; otherwise none.
    virtual std::optional<AudioDeviceID> currentInputDeviceID() const = 0;

    // Selects the input device and builds the formats, the converter and the tap, without
    // starting. Nothing changes when all of that is in place for the same hardware format.
    virtual std::optional<AudioCaptureError> prewarm() = 0;
    // When neither running nor prepared: pre-warms and prepares the engine.
    virtual std::optional<AudioCaptureFailure> prepare() = 0;
    // Starts capture without holding the main thread: the task ends once capture runs or has
    // failed to start, and from then on `handler` receives every chunk on the capture thread
    // until `stop` or `shutdown`. While running or starting this does nothing and keeps the
    // first handler. On a failure the handler is dropped.
    virtual QCoro::Task<std::optional<AudioCaptureFailure>> start(AudioChunkHandler handler) = 0;
    // Stops capture, or a start under way (which then fails), and drops the handler; the tap and
    // the converter stay built. Harmless when not running.
    virtual void stop() = 0;
    // Stops capture, drops the handler and tears everything down, so the next pre-warm rebuilds
    // it from scratch. Never fails.
    virtual void shutdown() = 0;
    // Shuts down and stores the new device; when capture was running it restarts on the new
    // device with the same handler, and a failed restart leaves the service shut down.
    virtual std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID)
        = 0;
    // When the id differs from the preferred one: shuts down and stores it; otherwise nothing.
    virtual void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) = 0;
};

} // namespace Quillo
