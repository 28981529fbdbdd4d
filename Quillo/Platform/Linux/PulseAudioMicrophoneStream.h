#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/MicrophoneStream.h"

#include <memory>

struct pa_stream;

namespace Quillo {

// A PulseAudio record stream in 16 kHz mono signed 16-bit: the server mixes the source's channels
// down and resamples, so the program maps no resampler of its own. Frames arrive on libpulse's
// thread, one fragment at a time.
class PulseAudioMicrophoneStream final : public MicrophoneStream
{
public:
    explicit PulseAudioMicrophoneStream(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioMicrophoneStream() override;

    // Device ids are source indexes; none records from the default source.
    Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID) override;
    std::optional<AudioEngineError> prepare() override;
    std::optional<AudioEngineError> start(
        FramesHandler handler, std::chrono::microseconds deliveryInterval) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

private:
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, size_t bytes, void *self);
    void dropStream();

    // The selected source's name, or none for the default.
    std::optional<QByteArray> sourceName;
    // Set while stopped; read on libpulse's thread while recording.
    FramesHandler handler;
    // Touched only with the loop locked.
    pa_stream *stream = nullptr;
    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
