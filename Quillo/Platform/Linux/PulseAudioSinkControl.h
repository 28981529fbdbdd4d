#pragma once

#include "Platform/AudioOutputControl.h"
#include "Platform/Linux/PulseAudioConnection.h"

#include <functional>
#include <memory>

namespace Quillo {

// The volume and mute switch of PulseAudio's sinks (also on PipeWire's pulse server), by sink
// name. 1.0 is PA_VOLUME_NORM, which the desktop's slider and `pactl` show as 100 %. Every
// question goes out on libpulse's thread, and the asking thread goes on meanwhile: a lowering's
// whole chain (the default sink and its state, then the write) runs there, answered from one step
// to the next, and only its outcome comes back to the asking thread.
class PulseAudioSinkControl final : public AudioOutputControl
{
public:
    explicit PulseAudioSinkControl(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioSinkControl() override;

    QCoro::Task<std::optional<OutputLowered>> lowerDefaultOutput(OutputLowering lowering) override;
    QCoro::Task<bool> setVolume(QString output, float volume) override;
    QCoro::Task<bool> setMuted(QString output, bool muted) override;

private:
    struct SinkState;
    class Lowering;
    // The tasks keep the connection in their own frames: they may outlive this object.
    static QCoro::Task<std::optional<SinkState>> sinkState(
        std::shared_ptr<PulseAudioConnection> connection, QByteArray name);
    // Starts a change of the sink named `name` on `context`, answering through `done`.
    using SinkChange = std::function<pa_operation *(pa_context *context, const char *name,
        PulseAudioConnection::SuccessCallback done, void *answer)>;
    // True when the server made the change in time.
    static QCoro::Task<bool> changeSink(
        std::shared_ptr<PulseAudioConnection> connection, QByteArray name, SinkChange change);

    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
