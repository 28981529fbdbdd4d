#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/MicrophoneStream.h"

#include <memory>

struct pa_context;
struct pa_operation;
struct pa_source_info;
struct pa_stream;

namespace Quillo {

// A PulseAudio record stream in 16 kHz mono signed 16-bit: the server mixes the source's channels
// down and resamples, so the program maps no resampler of its own. Frames arrive on libpulse's
// thread, one fragment at a time. A requested start runs whole on libpulse's thread (the source's
// look-up, the stream's connection, its readiness), each step once the one before has been
// answered; only its outcome comes back to the asking thread.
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
    QCoro::Task<Result<Opening, AudioCaptureFailure>> requestStart(
        std::optional<AudioDeviceID> deviceID, std::optional<MicrophoneFormat> expected,
        FramesHandler handler, std::chrono::microseconds deliveryInterval) override;
    void stop() override;
    std::optional<AudioDeviceID> currentDeviceID() const override;

private:
    struct SourceAnswer;
    struct StartChain;
    // The selection `answer` makes, or why there is none (`failure`: the server's error code
    // when it gave no answer). With the loop locked.
    Result<MicrophoneFormat, AudioCaptureError> adoptSource(
        std::optional<AudioDeviceID> deviceID, const SourceAnswer &answer, int failure);
    // With the loop locked: makes the record stream and connects it; the server's error code
    // when that fails (the stream is then gone), else PA_OK.
    int openStream(pa_context *context, std::chrono::microseconds deliveryInterval);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, size_t bytes, void *self);
    static void streamMoved(pa_stream *stream, void *self);
    static void movedSourceArrived(
        pa_context *context, const pa_source_info *info, int last, void *self);
    void cancelMoveLookup();
    void dropStream();

    // The selected source's name, or none for the default. Touched only with the loop locked.
    std::optional<QByteArray> sourceName;
    // Set while stopped; read on libpulse's thread while recording.
    FramesHandler handler;
    // Touched only with the loop locked.
    pa_stream *stream = nullptr;
    // The server moved the stream to a source not yet known to be a microphone, or to a monitor:
    // its frames are dropped. With the look-up of that source while it runs. Both touched only
    // with the loop locked.
    bool heldBack = false;
    pa_operation *moveLookup = nullptr;
    // While a requested start waits for the stream: its answer, and the error that failed it.
    std::shared_ptr<PulseAudioConnection::Answer> opening;
    int openingError = 0;
    // Expires with this object: a request that outlives it touches nothing of it.
    const std::shared_ptr<int> lifetime = std::make_shared<int>();
    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
