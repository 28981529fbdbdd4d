#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace Quillo {

// A short sound held in memory, played on the main thread.
class SoundClip
{
public:
    virtual ~SoundClip() = default;

    // How long one playback takes until it has been heard out, output latency included. Sound
    // outputs do not reliably report the end of a short sound, so its player waits this long.
    virtual std::chrono::milliseconds duration() const = 0;
    // Plays from the beginning, cutting off a playback in progress. False when it cannot start.
    virtual bool start() = 0;
    // Silences the clip at once; nothing when it is not playing.
    virtual void stop() = 0;
};

// Loads sound files for playing.
class SoundClipLoading
{
public:
    virtual ~SoundClipLoading() = default;

    // The sound in the file at `path`; none when the file is missing or not a sound this
    // loader can play.
    virtual std::unique_ptr<SoundClip> loadSoundClip(const QString &path) = 0;
};

} // namespace Quillo
