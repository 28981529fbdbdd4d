#pragma once

#include "Platform/AudioCaptureError.h"
#include "Platform/AudioInputDevice.h"
#include "Support/Result.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace Quillo {

// The layout of the frames a microphone delivers: interleaved 32-bit float samples.
struct MicrophoneFormat
{
    double sampleRate = 0;
    int channelCount = 0;

    bool operator==(const MicrophoneFormat &) const = default;
};

// The sound server's record stream of one input device, in float samples at the device's own
// rate. Its operations are called on the main thread; frames arrive on the stream's own thread
// (the capture thread).
class MicrophoneStream
{
public:
    // `samples` holds `frameCount` interleaved frames of `format`; valid only during the call.
    using FramesHandler = std::function<void(
        const float *samples, qsizetype frameCount, const MicrophoneFormat &format)>;

    virtual ~MicrophoneStream() = default;

    // Chooses the device the next `start` records from (none: the system default input) and
    // reads its format. A device the server cannot select fails with `deviceSelectionFailed`;
    // a format with no rate or no channels means there is no usable input.
    virtual Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID)
        = 0;
    // Gets the connection to the sound server ready, so that `start` is quick.
    virtual std::optional<AudioEngineError> prepare() = 0;
    // Starts recording from the selected device into `handler`. Everything done before `start`
    // happens before the first delivery.
    virtual std::optional<AudioEngineError> start(FramesHandler handler) = 0;
    // Stops recording. When it returns, no delivery runs and none follows; harmless when stopped.
    virtual void stop() = 0;
    // While recording, the device the frames come from; otherwise none.
    virtual std::optional<AudioDeviceID> currentDeviceID() const = 0;
};

} // namespace Quillo
