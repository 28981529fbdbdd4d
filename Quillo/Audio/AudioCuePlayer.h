#pragma once

#include "Audio/AudioCuePlaying.h"
#include "Platform/SoundClip.h"
#include "Support/Clock.h"
#include "Support/Wakeup.h"

#include <memory>
#include <optional>

namespace Quillo {

// Plays the start-of-recording chime ("begin_record.wav" in the resource bundle) and lets the
// recording start-up wait for its end, so that the chime is neither ducked nor recorded. The end
// is the clip's duration on `clock` after it started. Main thread only.
class AudioCuePlayer final : public AudioCuePlaying
{
public:
    explicit AudioCuePlayer(
        std::shared_ptr<SoundClipLoading> loader, Clock &clock = SystemClock::shared());
    // Stops a cue still playing and lets its `play` complete.
    ~AudioCuePlayer() override;

    AudioCuePlayer(const AudioCuePlayer &) = delete;
    AudioCuePlayer &operator=(const AudioCuePlayer &) = delete;

    std::optional<AudioCueSound> startSound() override;
    QCoro::Task<> play(std::optional<AudioCueSound> sound) override;
    void finishPlayback() override;
    void stopActiveCue() override;

private:
    class PlaybackAwaiter;

    SoundClip *clipFor(const AudioCueSound &sound);
    // The end notice of `clip`'s playback; one about a clip that is no longer active is ignored.
    void soundDidFinishPlaying(const SoundClip *clip);

    const std::shared_ptr<SoundClipLoading> loader;
    Clock &clock;
    // Looked up once: after the first look, none means the resource is missing or unreadable.
    bool startSoundLoaded = false;
    std::unique_ptr<SoundClip> startClip;
    SoundClip *activeSound = nullptr;
    // Ends the active sound; disarmed with it.
    std::unique_ptr<ClockAlarm> endOfSound;
    Wakeup<bool> *playbackContinuation = nullptr;
};

} // namespace Quillo
