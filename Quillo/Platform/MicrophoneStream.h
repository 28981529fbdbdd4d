#pragma once

#include "Platform/AudioCaptureError.h"
#include "Platform/AudioInputDevice.h"
#include "Support/Result.h"

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace Quillo {

// The rate every stream delivers: 16 kHz, one channel, signed 16-bit little-endian samples, the
// format the speech service and the recording archive take. The sound server converts to it.
inline constexpr int capturedSampleRate = 16000;

// An input device's own format, as the sound server reports it.
struct MicrophoneFormat
{
    double sampleRate = 0;
    int channelCount = 0;

    bool operator==(const MicrophoneFormat &) const = default;
};

// The sound server's record stream of one input device, converted by the server to 16 kHz mono
// signed 16-bit samples. Its operations are called on the main thread; frames arrive on the
// stream's own thread (the capture thread). `requestStart` asks the sound server without holding
// the calling thread: it goes on with its events until the answer comes.
class MicrophoneStream
{
public:
    // `samples` holds `frameCount` samples at `capturedSampleRate`; valid only during the call.
    using FramesHandler = std::function<void(const qint16 *samples, qsizetype frameCount)>;
    // The device a requested start found, and whether it records.
    struct Opening
    {
        MicrophoneFormat format;
        // False when its format was not the one expected: nothing was started.
        bool recording = false;
    };

    virtual ~MicrophoneStream() = default;

    // Chooses the device the next `start` records from (none: the system default input) and
    // reads its own format. A device the server cannot select fails with `deviceSelectionFailed`;
    // a format with no rate or no channels means there is no usable input.
    virtual Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID)
        = 0;
    // Gets the connection to the sound server ready, so that `start` is quick.
    virtual std::optional<AudioEngineError> prepare() = 0;
    // Starts recording from the selected device into `handler`, which receives the frames in
    // pieces of about `deliveryInterval` (a server that cannot buffer that long hands over
    // shorter ones). Everything done before `start` happens before the first delivery.
    virtual std::optional<AudioEngineError> start(
        FramesHandler handler, std::chrono::microseconds deliveryInterval)
        = 0;
    // Selects `deviceID` as `selectDevice` does and, when its format is `expected`, starts
    // recording from it as `start` does, all in one exchange with the server: the task ends once
    // the stream records, or with the device's format when that is not `expected` (none: the
    // caller does not know it yet), so that the caller makes ready for its frames and asks again,
    // or with why it failed. A `stop` or another start before then ends this one, which then
    // fails.
    virtual QCoro::Task<Result<Opening, AudioCaptureFailure>> requestStart(
        std::optional<AudioDeviceID> deviceID, std::optional<MicrophoneFormat> expected,
        FramesHandler handler, std::chrono::microseconds deliveryInterval)
        = 0;
    // Stops recording, or a start under way. When it returns, no delivery runs and none follows;
    // harmless when stopped.
    virtual void stop() = 0;
    // While recording, the device the frames come from; otherwise none.
    virtual std::optional<AudioDeviceID> currentDeviceID() const = 0;
};

} // namespace Quillo
