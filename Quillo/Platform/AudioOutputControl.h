#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Quillo {

// The volume and mute switch of the desktop's sound outputs, named by the sound server's stable
// output names. Asked on the main thread, which never waits: each task ends once the server has
// answered, within a short, bounded time, and a server that does not answer in time counts as a
// failure.
class AudioOutputControl
{
public:
    virtual ~AudioOutputControl() = default;

    // The output other applications play to unless told otherwise; none when there is none or
    // the server does not answer.
    virtual QCoro::Task<std::optional<QString>> defaultOutput() = 0;
    // The volume as the desktop's slider shows it: 0 is silent, 1 is 100 %, more is amplified.
    // None when the output is unknown or the read fails.
    virtual QCoro::Task<std::optional<float>> volume(QString output) = 0;
    // None when the output is unknown or the read fails.
    virtual QCoro::Task<std::optional<bool>> isMuted(QString output) = 0;
    // Sets the loudest channel to `volume`, keeping the balance between channels. True when
    // written.
    virtual QCoro::Task<bool> setVolume(QString output, float volume) = 0;
    // True when written.
    virtual QCoro::Task<bool> setMuted(QString output, bool muted) = 0;
};

} // namespace Quillo
