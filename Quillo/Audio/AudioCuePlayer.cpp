#include "Audio/AudioCuePlayer.h"

#include "Localization/ResourceBundle.h"

#include <coroutine>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QString startSoundName = u"begin_record"_s;

} // namespace

// Starts the clip as the coroutine suspends, so that the end notice, a failed start or a stop
// can resume it only once it is suspended.
class AudioCuePlayer::PlaybackAwaiter
{
public:
    PlaybackAwaiter(AudioCuePlayer &player, SoundClip &clip) : player(player), clip(clip) { }

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        wakeup.suspend(coroutine);
        player.activeSound = &clip;
        player.playbackContinuation = &wakeup;
        if (!clip.start()) {
            player.finishPlayback();
            return;
        }
        player.endOfSound = player.clock.wakeAfter(clip.duration(),
            [&player = player, &clip = clip] { player.soundDidFinishPlaying(&clip); });
    }
    void await_resume() const { }

private:
    AudioCuePlayer &player;
    SoundClip &clip;
    Wakeup<bool> wakeup;
};

AudioCuePlayer::AudioCuePlayer(std::shared_ptr<SoundClipLoading> loader, Clock &clock)
    : loader(std::move(loader)), clock(clock)
{ }

AudioCuePlayer::~AudioCuePlayer()
{
    stopActiveCue();
}

std::optional<AudioCueSound> AudioCuePlayer::startSound()
{
    if (!startSoundLoaded) {
        startSoundLoaded = true;
        startClip = loader->loadSoundClip(
            ResourceBundle::directory() + u'/' + startSoundName + u".wav"_s);
    }
    if (!startClip)
        return std::nullopt;
    return AudioCueSound {startSoundName};
}

QCoro::Task<> AudioCuePlayer::play(std::optional<AudioCueSound> sound)
{
    stopActiveCue();
    if (!sound)
        co_return;
    SoundClip *clip = clipFor(*sound);
    if (!clip)
        co_return;
    // Nothing of this player is touched after the wait: it may be gone by then.
    co_await PlaybackAwaiter(*this, *clip);
}

void AudioCuePlayer::finishPlayback()
{
    endOfSound.reset();
    activeSound = nullptr;
    Wakeup<bool> *waiting = std::exchange(playbackContinuation, nullptr);
    // Queued: the caller (a stop, a new cue) finishes what it is doing before the waiting
    // start-up goes on.
    if (waiting && waiting->settle(true))
        waiting->resumeLater();
}

void AudioCuePlayer::stopActiveCue()
{
    SoundClip *wasActive = activeSound;
    finishPlayback();
    if (wasActive)
        wasActive->stop();
}

SoundClip *AudioCuePlayer::clipFor(const AudioCueSound &sound)
{
    if (sound.resourceName != startSoundName || !startSound())
        return nullptr;
    return startClip.get();
}

void AudioCuePlayer::soundDidFinishPlaying(const SoundClip *clip)
{
    if (clip == activeSound)
        finishPlayback();
}

} // namespace Quillo
