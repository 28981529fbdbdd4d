#include "Audio/AudioCaptureService.h"

#include "Audio/AudioLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quillo {
namespace {

// Buffers made ready ahead of a recording, and the most kept: enough for the chunks that wait
// in flight in the steady state, while a speech client that is still connecting holds more.
constexpr qsizetype preparedBufferCount = 8;
constexpr qsizetype maximumBufferCount = 64;

} // namespace

std::optional<qsizetype> AudioCaptureService::chunkSampleCount(const MicrophoneFormat &format)
{
    if (!(format.sampleRate >= 1) || !std::isfinite(format.sampleRate) || format.channelCount <= 0)
        return std::nullopt;
    const double samples
        = std::round(double(blockFrameCount) * capturedSampleRate / format.sampleRate);
    return std::max(qsizetype(samples), qsizetype(1));
}

AudioCaptureService::AudioCaptureService(std::unique_ptr<MicrophoneStream> stream)
    : stream(std::move(stream)), buffers(maximumBufferCount)
{ }

AudioCaptureService::~AudioCaptureService()
{
    shutdown();
}

std::optional<AudioDeviceID> AudioCaptureService::currentInputDeviceID() const
{
    if (!running)
        return std::nullopt;
    return stream->currentDeviceID();
}

std::optional<AudioCaptureError> AudioCaptureService::prewarm()
{
    auto selected = stream->selectDevice(preferred);
    if (!selected)
        return selected.error();
    return configure(selected.value());
}

std::optional<AudioCaptureError> AudioCaptureService::configure(const MicrophoneFormat &hardware)
{
    const std::optional<qsizetype> samples = chunkSampleCount(hardware);
    if (!samples)
        return AudioCaptureError::unavailableInput();
    // The pipeline is the capture thread's while a handler is installed: while recording, and
    // while a stream is being started.
    if (handler)
        return std::nullopt;
    if (configured && deviceFormat == hardware)
        return std::nullopt;

    prepared = false;
    deviceFormat = hardware;
    assembler.reset(*samples);
    buffers.prepare(preparedBufferCount, *samples * qsizetype(sizeof(qint16)));
    configured = true;
    return std::nullopt;
}

std::optional<AudioCaptureFailure> AudioCaptureService::prepare()
{
    if (running || starting || prepared)
        return std::nullopt;
    if (auto error = prewarm())
        return *error;
    if (auto error = stream->prepare())
        return *error;
    prepared = true;
    return std::nullopt;
}

QCoro::Task<std::optional<AudioCaptureFailure>> AudioCaptureService::start(AudioChunkHandler next)
{
    if (running || starting)
        co_return std::nullopt;
    starting = true;
    const std::weak_ptr<quint64> generation = startGeneration;
    const quint64 attempt = ++*startGeneration;
    // Not halted (stopped, shut down, moved to another device) or destroyed meanwhile; a halted
    // start leaves everything to whoever halted it.
    const auto halted = [&] {
        const std::shared_ptr<quint64> current = generation.lock();
        return !current || *current != attempt;
    };

    handler = std::move(next);
    // A block left unfinished by the last recording is not part of this one.
    assembler.reset(assembler.length());
    // The format the pipeline is built for; the stream starts only on a device of that format.
    std::optional<MicrophoneFormat> expected;
    if (configured)
        expected = deviceFormat;
    // Asked once more when the device's format was another: the pipeline is built for it first.
    for (int ask = 0; ask < 2; ++ask) {
        // Named, not temporaries of the awaited call: the compiler mishandles those.
        const MicrophoneStream::FramesHandler collect = blockCollector();
        const std::chrono::microseconds interval = blockDuration();
        const auto opened = co_await stream->requestStart(preferred, expected, collect, interval);
        if (halted())
            co_return AudioCaptureError::unavailableInput();
        if (opened && opened.value().recording) {
            starting = false;
            running = true;
            prepared = false;
            co_return std::nullopt;
        }
        // The stream is not started: the pipeline is this thread's again.
        AudioChunkHandler kept = std::exchange(handler, {});
        if (!opened) {
            starting = false;
            co_return opened.error();
        }
        if (const auto unusable = configure(opened.value().format)) {
            starting = false;
            co_return *unusable;
        }
        expected = opened.value().format;
        handler = std::move(kept);
    }
    // The device's format changed again while it was asked for.
    handler = {};
    starting = false;
    co_return AudioCaptureError::unavailableInput();
}

std::optional<AudioCaptureFailure> AudioCaptureService::restart(AudioChunkHandler next)
{
    if (auto error = prewarm())
        return *error;
    handler = std::move(next);
    if (!prepared) {
        if (auto error = stream->prepare()) {
            handler = {};
            return *error;
        }
        prepared = true;
    }
    assembler.reset(assembler.length());
    if (auto error = stream->start(blockCollector(), blockDuration())) {
        handler = {};
        return *error;
    }
    running = true;
    prepared = false;
    return std::nullopt;
}

MicrophoneStream::FramesHandler AudioCaptureService::blockCollector()
{
    return [this](const qint16 *samples, qsizetype count) {
        assembler.append(samples, count, [this](const qint16 *block) { handOver(block); });
    };
}

std::chrono::microseconds AudioCaptureService::blockDuration() const
{
    return std::chrono::microseconds(qint64(double(assembler.length()) * 1e6 / capturedSampleRate));
}

void AudioCaptureService::stop()
{
    if (!running && !starting)
        return;
    halt();
    prepared = !stream->prepare();
}

void AudioCaptureService::shutdown()
{
    halt();
    prepared = false;
    configured = false;
}

std::optional<AudioCaptureFailure> AudioCaptureService::setPreferredInputDevice(
    std::optional<AudioDeviceID> deviceID)
{
    const bool wasRunning = running;
    AudioChunkHandler kept = halt();
    shutdown();
    preferred = deviceID;
    if (!wasRunning)
        return std::nullopt;
    if (!kept)
        return AudioCaptureError::unavailableInput();
    if (auto failure = restart(std::move(kept))) {
        shutdown();
        return failure;
    }
    return std::nullopt;
}

void AudioCaptureService::updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID)
{
    if (deviceID == preferred)
        return;
    shutdown();
    preferred = deviceID;
}

AudioChunkHandler AudioCaptureService::halt()
{
    if (running || starting) {
        stream->stop();
        running = false;
        starting = false;
        ++*startGeneration;
    }
    return std::exchange(handler, {});
}

void AudioCaptureService::handOver(const qint16 *block)
{
    if (!handler)
        return;
    const qsizetype bytes = assembler.length() * qsizetype(sizeof(qint16));
    QByteArray &buffer = buffers.acquire(bytes);
    std::memcpy(buffer.data(), block, std::size_t(bytes));
    chunk.pcm = buffer;
    chunk.level = audioLevel(block, assembler.length());
    handler(chunk);
    // The pool's reference is the only one left unless the handler kept the bytes.
    chunk.pcm = QByteArray();
}

} // namespace Quillo
