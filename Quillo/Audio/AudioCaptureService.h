#pragma once

#include "Audio/AudioBlockAssembler.h"
#include "Audio/AudioChunkBufferPool.h"
#include "Audio/DictationAudioCapturing.h"
#include "Platform/MicrophoneStream.h"

#include <chrono>
#include <memory>

namespace Quillo {

// The program's only microphone path: records the chosen input through the sound server, which
// converts it to 16 kHz mono signed 16-bit PCM, regroups the samples into blocks as long as 2048
// frames of the device's own rate and hands each block, with its level, to the chunk handler.
// The server is asked to hand the samples over a block at a time, so that the capture thread
// wakes about once per block (23 times a second from a 48 kHz device, 8 from a 16 kHz one) and a
// block reaches the handler within one block's length.
//
// The capture thread (the stream's) never waits for the main thread: the handler, the block and
// the buffers belong to the main thread only while the stream is stopped and to the capture
// thread only while it runs or is being started (the stream's start and stop order the
// hand-over). A start asks the server for the device and its stream in one exchange, without
// holding the main thread: the main thread hears back once, when the stream records, or when the
// device's format is not the one the pipeline is built for, which is then built anew on the main
// thread before the device is asked for once more. A stop or shutdown meanwhile ends the start.
class AudioCaptureService final : public DictationAudioCapturing
{
public:
    // Device frames per block.
    static constexpr qsizetype blockFrameCount = 2048;

    // Samples per chunk from a device of `format`: 2048 frames at its rate, in 16 kHz samples.
    // None for a format without channels or with a rate under 1 Hz.
    static std::optional<qsizetype> chunkSampleCount(const MicrophoneFormat &format);

    explicit AudioCaptureService(std::unique_ptr<MicrophoneStream> stream);
    ~AudioCaptureService() override;

    AudioCaptureService(const AudioCaptureService &) = delete;
    AudioCaptureService &operator=(const AudioCaptureService &) = delete;

    bool isRunning() const override { return running; }
    bool isPrepared() const override { return prepared; }
    std::optional<AudioDeviceID> preferredInputDeviceID() const override { return preferred; }
    std::optional<AudioDeviceID> currentInputDeviceID() const override;

    std::optional<AudioCaptureError> prewarm() override;
    std::optional<AudioCaptureFailure> prepare() override;
    QCoro::Task<std::optional<AudioCaptureFailure>> start(AudioChunkHandler handler) override;
    void stop() override;
    void shutdown() override;
    std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID) override;
    void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) override;

    // The device, its format, the block length and the buffers are in place.
    bool isConfigured() const { return configured; }

private:
    // Builds the block length and the buffers for a device of `hardware` format, unless they are
    // in place for it. Not while running or starting.
    std::optional<AudioCaptureError> configure(const MicrophoneFormat &hardware);
    // Starts the stream at once, waiting for the server: a running capture's move to another
    // device.
    std::optional<AudioCaptureFailure> restart(AudioChunkHandler handler);
    // The stream's deliveries, regrouped into blocks (capture thread).
    MicrophoneStream::FramesHandler blockCollector();
    // How often the stream hands over: once per block.
    std::chrono::microseconds blockDuration() const;
    // Capture thread.
    void handOver(const qint16 *block);

    // Stops the stream when it runs or is being started, and takes back the handler.
    AudioChunkHandler halt();

    const std::unique_ptr<MicrophoneStream> stream;
    std::optional<AudioDeviceID> preferred;
    bool configured = false;
    bool prepared = false;
    bool running = false;
    bool starting = false;
    // Counts the starts and the halts, so that a start finds out whether it was ended while it
    // waited; expires with this object.
    const std::shared_ptr<quint64> startGeneration = std::make_shared<quint64>(0);

    // The device's format, while configured.
    MicrophoneFormat deviceFormat;
    // The capture pipeline (see the class comment for who may touch it when).
    AudioChunkHandler handler;
    AudioBlockAssembler assembler;
    AudioChunkBufferPool buffers;
    AudioChunk chunk;
};

} // namespace Quillo
