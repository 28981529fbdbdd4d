/*
 * Runs the capture state machine without audio. prewarm(), prepare() and start() all pass through
 * configure(), and start() and a device change share startEngine(), so scripted failures surface
 * at the same steps on each path. `running` and `prepared` are never both true: starting clears
 * `prepared` and stopping sets it again. `handlerLock` guards the handler alone, which is what
 * lets deliver() come from another thread; the other state has no lock.
 */
#include "Fakes/FakeAudioCapture.h"

namespace Quillo {

std::optional<AudioDeviceID> FakeAudioCapture::currentInputDeviceID() const
{
    if (!running)
        return std::nullopt;
    return preferred ? preferred : systemDefaultDeviceID;
}

std::optional<AudioCaptureError> FakeAudioCapture::configure()
{
    // The scripted error wins over a missing microphone, and std::exchange clears it, so the next
    // attempt goes on to the device check.
    if (nextPrewarmError)
        return std::exchange(nextPrewarmError, std::nullopt);
    if (!preferred && !systemDefaultDeviceID)
        return AudioCaptureError::unavailableInput();
    configured = true;
    return std::nullopt;
}

std::optional<AudioCaptureError> FakeAudioCapture::prewarm()
{
    calls.push_back(Call::prewarm);
    return configure();
}

std::optional<AudioCaptureFailure> FakeAudioCapture::prepare()
{
    calls.push_back(Call::prepare);
    // Returns before configure(), so a repeated prepare leaves scripted failures in place for a
    // later call.
    if (running || prepared)
        return std::nullopt;
    if (const auto error = configure())
        return *error;
    if (nextPrepareFailure)
        return std::exchange(nextPrepareFailure, std::nullopt);
    prepared = true;
    return std::nullopt;
}

std::optional<AudioCaptureFailure> FakeAudioCapture::startEngine(AudioChunkHandler next)
{
    if (running)
        return std::nullopt;
    if (const auto error = configure())
        return *error;
    setHandler(std::move(next));
    // The handler is already installed here, so a failed start has to remove it again; otherwise
    // deliver() would still reach it.
    if (nextStartFailure) {
        setHandler({});
        return std::exchange(nextStartFailure, std::nullopt);
    }
    running = true;
    prepared = false;
    return std::nullopt;
}

QCoro::Task<std::optional<AudioCaptureFailure>> FakeAudioCapture::start(AudioChunkHandler next)
{
    calls.push_back(Call::start);
    if (running || heldStart)
        co_return std::nullopt;
    if (holdsStarts) {
        // The local copy keeps the completion alive while this coroutine waits, because releasing
        // or stopping empties `heldStart`.
        const auto held = heldStart = std::make_shared<SharedCompletion<bool>>();
        const std::optional<bool> goesOn = co_await held->wait({});
        if (!goesOn.value_or(false))
            co_return AudioCaptureError::unavailableInput();
    }
    // The handler stays in the coroutine until this point, so deliver() returns false while a
    // first start is held.
    co_return startEngine(std::move(next));
}

bool FakeAudioCapture::releaseHeldStart()
{
    if (!heldStart)
        return false;
    // `heldStart` is emptied before completing, so code resumed by the completion no longer sees a
    // start under way.
    std::exchange(heldStart, nullptr)->complete(true);
    return true;
}

void FakeAudioCapture::stop()
{
    calls.push_back(Call::stop);
    if (heldStart)
        std::exchange(heldStart, nullptr)->complete(false);
    // Stopping a start that was only held leaves `prepared` as it was.
    if (!running)
        return;
    running = false;
    setHandler({});
    prepared = true;
}

void FakeAudioCapture::tearDown()
{
    if (heldStart)
        std::exchange(heldStart, nullptr)->complete(false);
    running = false;
    setHandler({});
    prepared = false;
    configured = false;
}

void FakeAudioCapture::shutdown()
{
    calls.push_back(Call::shutdown);
    tearDown();
}

std::optional<AudioCaptureFailure> FakeAudioCapture::setPreferredInputDevice(
    std::optional<AudioDeviceID> deviceID)
{
    calls.push_back(Call::setPreferredInputDevice);
    const bool wasRunning = running;
    AudioChunkHandler kept;
    {
        // The handler is copied out first because tearDown() clears it, and the restart below
        // needs it.
        const std::lock_guard lock(handlerLock);
        kept = handler;
    }
    tearDown();
    preferred = deviceID;
    if (!wasRunning)
        return std::nullopt;
    if (!kept)
        return AudioCaptureError::unavailableInput();
    // The restart can take `nextPrewarmError` or `nextStartFailure`. On failure the service ends
    // up bare, but the new preference stays.
    if (auto failure = startEngine(std::move(kept))) {
        tearDown();
        return failure;
    }
    return std::nullopt;
}

void FakeAudioCapture::updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID)
{
    calls.push_back(Call::updatePreferredInputDevice);
    if (deviceID == preferred)
        return;
    // Unlike setPreferredInputDevice(), a running capture is ended here and not restarted.
    tearDown();
    preferred = deviceID;
}

bool FakeAudioCapture::deliver(const AudioChunk &chunk) const
{
    // The lock is held while the handler runs, so a stop() on another thread waits for the chunk
    // to finish. The mutex is not recursive: a handler must not call back into stop() or
    // hasHandler().
    const std::lock_guard lock(handlerLock);
    if (!handler)
        return false;
    handler(chunk);
    return true;
}

bool FakeAudioCapture::hasHandler() const
{
    const std::lock_guard lock(handlerLock);
    return static_cast<bool>(handler);
}

void FakeAudioCapture::setHandler(AudioChunkHandler next)
{
    const std::lock_guard lock(handlerLock);
    handler = std::move(next);
}

} // namespace Quillo
