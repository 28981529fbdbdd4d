#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <variant>

namespace Quillo {

// How to lower the default output while the user dictates.
struct OutputLowering
{
    enum class Kind {
        // The volume down to `keptShare` of itself, never up.
        duck,
        // The mute switch on; an output whose switch cannot be set is silenced by its volume.
        mute,
    };
    Kind kind = Kind::duck;
    float keptShare = 1.0f;
};

// An output's mute switch or volume, named by the sound server's stable output name.
struct OutputMuteSetting
{
    QString output;
    bool muted = false;
};
struct OutputVolumeSetting
{
    QString output;
    float volume = 0;
};
using OutputSetting = std::variant<OutputMuteSetting, OutputVolumeSetting>;

// What a lowering changed: the setting as it was before, the way back; none when nothing needed
// changing (a silent output to duck).
struct OutputLowered
{
    std::optional<OutputSetting> previous;
};

// The volume and mute switch of the desktop's sound outputs. Asked on the main thread, which
// never waits: each task ends once the server has answered, within a short, bounded time, and a
// server that does not answer in time counts as a failure. Volumes are as the desktop's slider
// shows them: 0 is silent, 1 is 100 %, more is amplified.
class AudioOutputControl
{
public:
    virtual ~AudioOutputControl() = default;

    // Finds the output other applications play to unless told otherwise, reads it and lowers it,
    // in one exchange with the server. None when there is no default output or it could not be
    // read or changed.
    virtual QCoro::Task<std::optional<OutputLowered>> lowerDefaultOutput(OutputLowering lowering)
        = 0;
    // Sets the loudest channel to `volume`, keeping the balance between channels. True when
    // written.
    virtual QCoro::Task<bool> setVolume(QString output, float volume) = 0;
    // True when written.
    virtual QCoro::Task<bool> setMuted(QString output, bool muted) = 0;
};

} // namespace Quillo
