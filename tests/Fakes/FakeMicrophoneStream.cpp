#include "Fakes/FakeMicrophoneStream.h"

namespace Quillo {
namespace {

// What a server answers for a device it does not know.
constexpr qint32 noSuchDevice = 5;

} // namespace

Result<MicrophoneFormat, AudioCaptureError> FakeMicrophoneStream::selectDevice(
    std::optional<AudioDeviceID> deviceID)
{
    selections.push_back(deviceID);
    if (nextSelectionError)
        return *std::exchange(nextSelectionError, std::nullopt);
    const std::optional<AudioDeviceID> device = deviceID ? deviceID : defaultDeviceID;
    const auto found = device ? devices.find(*device) : devices.end();
    if (found == devices.end()) {
        if (deviceID)
            return AudioCaptureError::deviceSelectionFailed(noSuchDevice);
        return MicrophoneFormat {};
    }
    selected = device;
    return found->second;
}

std::optional<AudioEngineError> FakeMicrophoneStream::prepare()
{
    return std::exchange(nextPrepareFailure, std::nullopt);
}

std::optional<AudioEngineError> FakeMicrophoneStream::start(
    FramesHandler next, std::chrono::microseconds interval)
{
    ++startCount;
    deliveryInterval = interval;
    if (nextStartFailure)
        return std::exchange(nextStartFailure, std::nullopt);
    handler = std::move(next);
    recording = selected;
    return std::nullopt;
}

void FakeMicrophoneStream::stop()
{
    handler = {};
    recording.reset();
}

std::optional<AudioDeviceID> FakeMicrophoneStream::currentDeviceID() const
{
    return recording;
}

bool FakeMicrophoneStream::deliver(const std::vector<qint16> &samples)
{
    if (!handler)
        return false;
    handler(samples.data(), qsizetype(samples.size()));
    return true;
}

} // namespace Quillo
