/*
 * Plays a record stream by looking devices up in a map and remembering the last one found for the
 * next start. A requested start runs stop, selection, format check, optional hold and start in
 * that order, so the scripted one-shot failures reach it too. Delivered samples go straight to the
 * handler that the last successful start stored, until a stop clears it.
 */
#include "Fakes/FakeMicrophoneStream.h"

namespace Quillo {
namespace {

// What a server answers for a device it does not know.
constexpr qint32 noSuchDevice = 5;
// What a start that a stop ended fails with.
constexpr qint32 stoppedWhileStarting = 12;

} // namespace

Result<MicrophoneFormat, AudioCaptureError> FakeMicrophoneStream::selectDevice(
    std::optional<AudioDeviceID> deviceID)
{
    selections.push_back(deviceID);
    // Taken out as it is returned, so it fails one selection only and leaves `selected` as it was.
    if (nextSelectionError)
        return *std::exchange(nextSelectionError, std::nullopt);
    const std::optional<AudioDeviceID> device = deviceID ? deviceID : defaultDeviceID;
    const auto found = device ? devices.find(*device) : devices.end();
    // An unknown device asked for by ID is an error, while a missing default gives an empty
    // format.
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
    // A failed start is still counted, but keeps the previous handler and device.
    if (nextStartFailure)
        return std::exchange(nextStartFailure, std::nullopt);
    handler = std::move(next);
    recording = selected;
    return std::nullopt;
}

QCoro::Task<Result<MicrophoneStream::Opening, AudioCaptureFailure>>
FakeMicrophoneStream::requestStart(std::optional<AudioDeviceID> deviceID,
    std::optional<MicrophoneFormat> expected, FramesHandler next,
    std::chrono::microseconds interval)
{
    stop();
    const Result<MicrophoneFormat, AudioCaptureError> selection = selectDevice(deviceID);
    if (!selection)
        co_return selection.error();
    // An `expected` of none equals no format, so such a request reports the format and starts
    // nothing.
    if (selection.value() != expected)
        co_return Opening {selection.value(), false};
    if (holdsStarts) {
        // The local copy keeps the completion alive during the wait, since a release or a stop
        // empties `heldStart`.
        const auto held = heldStart = std::make_shared<SharedCompletion<bool>>();
        const std::optional<bool> goesOn = co_await held->wait({});
        if (!goesOn.value_or(false))
            co_return AudioEngineError {stoppedWhileStarting, {}};
    }
    if (const std::optional<AudioEngineError> failure = start(std::move(next), interval))
        co_return *failure;
    co_return Opening {selection.value(), true};
}

bool FakeMicrophoneStream::releaseHeldStart()
{
    if (!heldStart)
        return false;
    std::exchange(heldStart, nullptr)->complete(true);
    return true;
}

void FakeMicrophoneStream::stop()
{
    if (heldStart)
        std::exchange(heldStart, nullptr)->complete(false);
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
