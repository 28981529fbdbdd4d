#pragma once

#include "Platform/MicrophoneStream.h"
#include "Support/SharedCompletion.h"

#include <map>
#include <memory>
#include <vector>

namespace Quillo {

// A sound server's record stream in memory: devices with their own formats, a default input, and
// one-shot failures the test scripts. While started, the test hands 16 kHz mono samples to the
// capture side with `deliver`, on the calling thread, as the capture thread would. Requests are
// answered at once, or a requested start when the test lets it (`holdsStarts`).
class FakeMicrophoneStream final : public MicrophoneStream
{
public:
    Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID) override;
    std::optional<AudioEngineError> prepare() override;
    std::optional<AudioEngineError> start(
        FramesHandler handler, std::chrono::microseconds deliveryInterval) override;
    // Holds a start whose device has the expected format when `holdsStarts`.
    QCoro::Task<Result<Opening, AudioCaptureFailure>> requestStart(
        std::optional<AudioDeviceID> deviceID, std::optional<MicrophoneFormat> expected,
        FramesHandler handler, std::chrono::microseconds deliveryInterval) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

    // Delivers samples as the server converted them; false when not started.
    bool deliver(const std::vector<qint16> &samples);
    // Lets the requested start being held go on; false when none is.
    bool releaseHeldStart();
    bool isStarting() const { return heldStart != nullptr; }

    std::map<AudioDeviceID, MicrophoneFormat> devices;
    std::optional<AudioDeviceID> defaultDeviceID;
    std::optional<AudioCaptureError> nextSelectionError;
    std::optional<AudioEngineError> nextPrepareFailure;
    std::optional<AudioEngineError> nextStartFailure;
    // True: a requested start waits for `releaseHeldStart` (a stop fails it).
    bool holdsStarts = false;

    // Calls that reached the stream.
    std::vector<std::optional<AudioDeviceID>> selections;
    int startCount = 0;
    // What the last start asked for.
    std::chrono::microseconds deliveryInterval {};

private:
    std::optional<AudioDeviceID> selected;
    std::optional<AudioDeviceID> recording;
    FramesHandler handler;
    std::shared_ptr<SharedCompletion<bool>> heldStart;
};

} // namespace Quillo
