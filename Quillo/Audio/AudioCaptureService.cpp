#include "Audio/AudioCaptureService.h"

#include "Audio/AudioBlockConverter.h"
#include "Audio/AudioLevel.h"

namespace Quillo {
namespace {

// Buffers made ready ahead of a recording, and the most kept: enough for the chunks that wait
// in flight in the steady state, while a speech client that is still connecting holds more.
constexpr qsizetype preparedBufferCount = 8;
constexpr qsizetype maximumBufferCount = 64;

bool isUsable(const MicrophoneFormat &format)
{
    return format.sampleRate > 0 && format.channelCount > 0;
}

qsizetype chunkCapacityBytes(const MicrophoneFormat &format)
{
    const auto frames
        = outputFrameCapacity(format.sampleRate, AudioCaptureService::blockFrameCount);
    return frames ? qsizetype(*frames) * qsizetype(sizeof(qint16)) : 0;
}

} // namespace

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
    const MicrophoneFormat hardware = selected.value();
    if (!isUsable(hardware))
        return AudioCaptureError::unavailableInput();
    // The pipeline is the capture thread's while recording; it follows a format change itself.
    if (running)
        return std::nullopt;
    if (configured && converter && converter->inputFormat() == hardware)
        return std::nullopt;

    configured = false;
    prepared = false;
    auto next = AudioBlockConverter::make(hardware);
    const qsizetype capacityBytes = chunkCapacityBytes(hardware);
    if (!next || capacityBytes == 0)
        return AudioCaptureError::invalidFormat();
    converter = std::move(next);
    assembler.reset(hardware.channelCount);
    buffers.prepare(preparedBufferCount, capacityBytes);
    configured = true;
    return std::nullopt;
}

std::optional<AudioCaptureFailure> AudioCaptureService::prepare()
{
    if (running || prepared)
        return std::nullopt;
    if (auto error = prewarm())
        return *error;
    if (auto error = stream->prepare())
        return *error;
    prepared = true;
    return std::nullopt;
}

std::optional<AudioCaptureFailure> AudioCaptureService::start(AudioChunkHandler next)
{
    if (running)
        return std::nullopt;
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
    // A block left unfinished by the last recording is not part of this one.
    assembler.reset(converter->inputFormat().channelCount);
    if (auto error = stream->start(
            [this](const float *samples, qsizetype frameCount, const MicrophoneFormat &format) {
                receive(samples, frameCount, format);
            })) {
        handler = {};
        return *error;
    }
    running = true;
    prepared = false;
    return std::nullopt;
}

void AudioCaptureService::stop()
{
    if (!running)
        return;
    halt();
    prepared = !stream->prepare();
}

void AudioCaptureService::shutdown()
{
    halt();
    prepared = false;
    configured = false;
    converter.reset();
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
    if (auto failure = start(std::move(kept))) {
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
    if (running) {
        stream->stop();
        running = false;
    }
    return std::exchange(handler, {});
}

void AudioCaptureService::receive(
    const float *samples, qsizetype frameCount, const MicrophoneFormat &format)
{
    if (!converter || converter->inputFormat() != format) {
        if (!adoptFormat(format))
            return;
    }
    assembler.append(samples, frameCount, [this](const float *block) { convertBlock(block); });
}

bool AudioCaptureService::adoptFormat(const MicrophoneFormat &format)
{
    const qsizetype capacityBytes = chunkCapacityBytes(format);
    auto next = AudioBlockConverter::make(format);
    if (!next || capacityBytes == 0)
        return false;
    converter = std::move(next);
    assembler.reset(format.channelCount);
    buffers.prepare(preparedBufferCount, capacityBytes);
    return true;
}

void AudioCaptureService::convertBlock(const float *block)
{
    const MicrophoneFormat &format = converter->inputFormat();
    const auto capacity = outputFrameCapacity(format.sampleRate, blockFrameCount);
    if (!capacity)
        return;
    const double level = audioLevel(block, blockFrameCount, format.channelCount);
    QByteArray &buffer = buffers.acquire(qsizetype(*capacity) * qsizetype(sizeof(qint16)));
    const int produced = converter->convert(
        block, int(blockFrameCount), reinterpret_cast<qint16 *>(buffer.data()), *capacity);
    if (produced <= 0)
        return;
    buffer.resize(qsizetype(produced) * qsizetype(sizeof(qint16)));

    if (!handler)
        return;
    chunk.pcm = buffer;
    chunk.level = level;
    handler(chunk);
    // The pool's reference is the only one left unless the handler kept the bytes.
    chunk.pcm = QByteArray();
}

} // namespace Quillo
