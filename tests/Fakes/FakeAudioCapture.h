#pragma once

#include "Audio/DictationAudioCapturing.h"
#include "Support/SharedCompletion.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Quillo {

// Microphone capture without a sound server. It keeps the service's states (bare, configured,
// prepared, running) and rules (a second start keeps the first handler, stop keeps the service
// prepared, a device change restarts a running capture with the same handler, a stop ends a start
// under way); the test scripts failures and delivers chunks, from any thread, as the capture
// thread would. A start ends at once, or when the test lets it (`holdsStarts`), as a start
// waiting for the sound server would.
class FakeAudioCapture final : public DictationAudioCapturing
{
public:
    enum class Call {
        prewarm,
        prepare,
        start,
        stop,
        shutdown,
        setPreferredInputDevice,
        updatePreferredInputDevice,
    };

    bool isRunning() const override { return running; }
    bool isPrepared() const override { return prepared; }
    std::optional<AudioDeviceID> preferredInputDeviceID() const override { return preferred; }
    std::optional<AudioDeviceID> currentInputDeviceID() const override;

    std::optional<AudioCaptureError> prewarm() override;
    std::optional<AudioCaptureFailure> prepare() override;
    QCoro::Task<std::optional<AudioCaptureFailure>> start(AudioChunkHandler handler) override;
    void stop() override;
    void shutdown() override;
    std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID) override;
    void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) override;

    // Hands a chunk to the installed handler, on the calling thread; false when there is none.
    bool deliver(const AudioChunk &chunk) const;
    bool hasHandler() const;
    bool isConfigured() const { return configured; }
    bool isStarting() const { return heldStart != nullptr; }
    // Lets the start being held go on; false when none is.
    bool releaseHeldStart();

    std::vector<Call> calls;
    // The input the system offers when no device is preferred; none: no microphone at all.
    std::optional<AudioDeviceID> systemDefaultDeviceID = 1;
    // One-shot failures, taken by the next operation that reaches that step.
    std::optional<AudioCaptureError> nextPrewarmError;
    std::optional<AudioCaptureFailure> nextPrepareFailure;
    std::optional<AudioCaptureFailure> nextStartFailure;
    // True: each start waits for `releaseHeldStart` (or a stop, which fails it).
    bool holdsStarts = false;

private:
    std::optional<AudioCaptureError> configure();
    std::optional<AudioCaptureFailure> startEngine(AudioChunkHandler handler);
    void tearDown();
    void setHandler(AudioChunkHandler next);

    bool running = false;
    bool prepared = false;
    bool configured = false;
    std::optional<AudioDeviceID> preferred;
    mutable std::mutex handlerLock;
    AudioChunkHandler handler;
    // Completed with true when the held start goes on, false when it was stopped.
    std::shared_ptr<SharedCompletion<bool>> heldStart;
};

} // namespace Quillo
