#pragma once

#include "Audio/AudioCuePlaying.h"
#include "Fakes/PendingReply.h"

#include <memory>
#include <vector>

namespace Quillo {

// A cue player without sound. By default a cue ends as soon as it starts; with
// `playsUntilEnded` it plays until the test calls `endCue` or the code under test stops it, so
// a test can act while the cue sounds.
class FakeAudioCuePlayer final : public AudioCuePlaying
{
public:
    enum class Call { startSound, play, finishPlayback, stopActiveCue };

    std::optional<AudioCueSound> startSound() override;
    QCoro::Task<> play(std::optional<AudioCueSound> sound) override;
    void finishPlayback() override;
    void stopActiveCue() override;

    // The sound playing now comes to its natural end.
    void endCue();
    const std::optional<AudioCueSound> &activeSound() const { return active; }

    std::vector<Call> calls;
    // Sounds that began to play, in order.
    std::vector<AudioCueSound> played;
    // Sounds cut off by `stopActiveCue` (or by a new `play`).
    int soundsStopped = 0;
    // False: the "begin_record" resource is missing.
    bool hasStartSound = true;
    bool playsUntilEnded = false;

private:
    void resumeWaitingPlay();

    std::optional<AudioCueSound> active;
    std::shared_ptr<PendingReply<bool>> playback;
};

} // namespace Quillo
