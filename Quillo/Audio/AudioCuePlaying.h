#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Quillo {

// A cue sound the player has loaded, named by its resource.
struct AudioCueSound
{
    QString resourceName;

    bool operator==(const AudioCueSound &) const = default;
};

// Plays the short sound that tells the user recording begins. Used on the main thread only.
class AudioCuePlaying
{
public:
    virtual ~AudioCuePlaying() = default;

    // The start-of-recording sound ("begin_record"), loaded on first use; none for the rest of
    // the process when the resource is missing or cannot be loaded.
    virtual std::optional<AudioCueSound> startSound() = 0;
    // Stops any active cue, plays `sound` from its start and completes when it has ended, failed
    // to start or was stopped (`finishPlayback`, `stopActiveCue`). Without a sound it completes at
    // once. Never fails; the caller checks its own stop token afterwards.
    virtual QCoro::Task<> play(std::optional<AudioCueSound> sound) = 0;
    // Forgets the active sound and lets a waiting `play` complete at once; the sound itself is
    // not stopped.
    virtual void finishPlayback() = 0;
    // Ends the active cue at once: `finishPlayback`, then stops the sound that was active.
    virtual void stopActiveCue() = 0;
};

} // namespace Quillo
