#pragma once

#include "Platform/AudioOutputControl.h"
#include "Platform/Linux/PulseAudioConnection.h"

#include <functional>
#include <memory>

namespace Quillo {

// The volume and mute switch of PulseAudio's sinks (also on PipeWire's pulse server), by sink
// name. 1.0 is PA_VOLUME_NORM, which the desktop's slider and `pactl` show as 100 %.
class PulseAudioSinkControl final : public AudioOutputControl
{
public:
    explicit PulseAudioSinkControl(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioSinkControl() override;

    std::optional<QString> defaultOutput() override;
    std::optional<float> volume(const QString &output) override;
    std::optional<bool> isMuted(const QString &output) override;
    bool setVolume(const QString &output, float volume) override;
    bool setMuted(const QString &output, bool muted) override;

private:
    struct SinkState;
    std::optional<SinkState> sinkState(const QString &output);
    // Starts a change of the sink named `name` on `context`, answering through `done`.
    using SinkChange = std::function<pa_operation *(pa_context *context, const char *name,
        PulseAudioConnection::SuccessCallback done, void *answer)>;
    // True when the server made the change in time.
    bool changeSink(const QString &output, const SinkChange &change);

    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
