#pragma once

#include "Platform/MicrophoneStream.h"

#include <map>
#include <vector>

namespace Quillo {

// A sound server's record stream in memory: devices with their formats, a default input, and
// one-shot failures the test scripts. While started, the test hands frames to the capture side
// with `deliver`, on the calling thread, as the capture thread would.
class FakeMicrophoneStream final : public MicrophoneStream
{
public:
    Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID) override;
    std::optional<AudioEngineError> prepare() override;
    std::optional<AudioEngineError> start(FramesHandler handler) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

    // Delivers interleaved frames in the recording device's format, or in `format`; false when
    // not started.
    bool deliver(const std::vector<float> &samples);
    bool deliver(const std::vector<float> &samples, const MicrophoneFormat &format);

    std::map<AudioDeviceID, MicrophoneFormat> devices;
    std::optional<AudioDeviceID> defaultDeviceID;
    std::optional<AudioCaptureError> nextSelectionError;
    std::optional<AudioEngineError> nextPrepareFailure;
    std::optional<AudioEngineError> nextStartFailure;

    // Calls that reached the stream.
    std::vector<std::optional<AudioDeviceID>> selections;
    int startCount = 0;

private:
    std::optional<AudioDeviceID> selected;
    std::optional<AudioDeviceID> recording;
    FramesHandler handler;
};

} // namespace Quillo
