#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/MicrophoneStream.h"

#include <memory>

#include <pulse/channelmap.h>
#include <pulse/sample.h>

struct pa_stream;

namespace Quillo {

// A PulseAudio record stream in 32-bit float at the source's own rate and channel layout, so
// that the server neither resamples nor remixes. Frames arrive on libpulse's thread.
class PulseAudioMicrophoneStream final : public MicrophoneStream
{
public:
    explicit PulseAudioMicrophoneStream(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioMicrophoneStream() override;

    // Device ids are source indexes; none records from the default source.
    Result<MicrophoneFormat, AudioCaptureError> selectDevice(
        std::optional<AudioDeviceID> deviceID) override;
    std::optional<AudioEngineError> prepare() override;
    std::optional<AudioEngineError> start(FramesHandler handler) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

private:
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, size_t bytes, void *self);
    void dropStream();

    // The selected source: its name, or none for the default; its layout.
    std::optional<QByteArray> sourceName;
    pa_sample_spec sampleSpec {PA_SAMPLE_FLOAT32NE, 0, 0};
    pa_channel_map channelMap {};
    // Set while stopped; read on libpulse's thread while recording.
    FramesHandler handler;
    MicrophoneFormat deliveredFormat;
    // Touched only with the loop locked.
    pa_stream *stream = nullptr;
    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
