#pragma once

#include "Platform/MicrophoneStream.h"

#include <map>
#include <vector>

namespace Quillo {

// A sound server's record stream in memory: devices with their own formats, a default input, and
// one-shot failures the test scripts. While started, the test hands 16 kHz mono samples to the
// capture side with `deliver`, on the calling thread, as the capture thread would.
class FakeMicrophoneStream final : public MicrophoneStream
{
public:
    Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID) override;
    std::optional<AudioEngineError> prepare() override;
    std::optional<AudioEngineError> start(
        FramesHandler handler, std::chrono::microseconds deliveryInterval) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

    // Delivers samples as the server converted them; false when not started.
    bool deliver(const std::vector<qint16> &samples);

    std::map<AudioDeviceID, MicrophoneFormat> devices;
    std::optional<AudioDeviceID> defaultDeviceID;
    std::optional<AudioCaptureError> nextSelectionError;
    std::optional<AudioEngineError> nextPrepareFailure;
    std::optional<AudioEngineError> nextStartFailure;

    // Calls that reached the stream.
    std::vector<std::optional<AudioDeviceID>> selections;
    int startCount = 0;
    // What the last start asked for.
    std::chrono::microseconds deliveryInterval {};

private:
    std::optional<AudioDeviceID> selected;
    std::optional<AudioDeviceID> recording;
    FramesHandler handler;
};

} // namespace Quillo
