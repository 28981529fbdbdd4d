#pragma once

#include "Audio/AudioBlockAssembler.h"
#include "Audio/AudioChunkBufferPool.h"
#include "Audio/DictationAudioCapturing.h"
#include "Platform/MicrophoneStream.h"

#include <memory>

namespace Quillo {

class AudioBlockConverter;

// The program's only microphone path: records the chosen input through the sound server,
// regroups its frames into blocks of 2048, converts each block to 16 kHz mono signed 16-bit PCM
// and hands it, with the block's level, to the chunk handler.
//
// The capture thread (the stream's) never waits for the main thread: the handler, the converter,
// the block and the buffers belong to the main thread only while the stream is stopped and to
// the capture thread only while it runs (the stream's start and stop order the hand-over).
class AudioCaptureService final : public DictationAudioCapturing
{
public:
    // Frames per converted block.
    static constexpr qsizetype blockFrameCount = 2048;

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
    std::optional<AudioCaptureFailure> start(AudioChunkHandler handler) override;
    void stop() override;
    void shutdown() override;
    std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID) override;
    void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) override;

    // The device, formats, converter and stream hook are in place.
    bool isConfigured() const { return configured; }

private:
    // Capture thread.
    void receive(const float *samples, qsizetype frameCount, const MicrophoneFormat &format);
    void convertBlock(const float *block);
    bool adoptFormat(const MicrophoneFormat &format);

    // Stops the stream when it runs and takes back the handler.
    AudioChunkHandler halt();

    const std::unique_ptr<MicrophoneStream> stream;
    std::optional<AudioDeviceID> preferred;
    bool configured = false;
    bool prepared = false;
    bool running = false;

    // The capture pipeline (see the class comment for who may touch it when).
    AudioChunkHandler handler;
    std::unique_ptr<AudioBlockConverter> converter;
    AudioBlockAssembler assembler {blockFrameCount};
    AudioChunkBufferPool buffers;
    AudioChunk chunk;
};

} // namespace Quillo
