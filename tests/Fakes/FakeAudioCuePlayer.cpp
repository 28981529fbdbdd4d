/*
 * Imitates cue playback with two linked pieces of state: `active`, the sound now playing, and
 * `playback`, the reply its play() call waits on. Every way of ending a cue clears the first and
 * resolves the second, so no play() is left suspended.
 */
#include "Fakes/FakeAudioCuePlayer.h"

using namespace Qt::StringLiterals;

namespace Quillo {

std::optional<AudioCueSound> FakeAudioCuePlayer::startSound()
{
    calls.push_back(Call::startSound);
    if (!hasStartSound)
        return std::nullopt;
    return AudioCueSound {u"begin_record"_s};
}

QCoro::Task<> FakeAudioCuePlayer::play(std::optional<AudioCueSound> sound)
{
    calls.push_back(Call::play);
    // Even a play() without a sound cuts off the current cue and counts it as stopped.
    if (active) {
        ++soundsStopped;
        active.reset();
    }
    resumeWaitingPlay();
    if (!sound)
        co_return;
    played.push_back(*sound);
    if (!playsUntilEnded)
        co_return;
    active = sound;
    // This local reference keeps the reply alive after resumeWaitingPlay() has emptied `playback`.
    const auto ending = std::make_shared<PendingReply<bool>>();
    playback = ending;
    co_await ending->wait({});
}

void FakeAudioCuePlayer::finishPlayback()
{
    calls.push_back(Call::finishPlayback);
    active.reset();
    resumeWaitingPlay();
}

void FakeAudioCuePlayer::stopActiveCue()
{
    calls.push_back(Call::stopActiveCue);
    const bool wasPlaying = active.has_value();
    active.reset();
    resumeWaitingPlay();
    if (wasPlaying)
        ++soundsStopped;
}

void FakeAudioCuePlayer::endCue()
{
    active.reset();
    resumeWaitingPlay();
}

void FakeAudioCuePlayer::resumeWaitingPlay()
{
    // Emptied before resolving, so a play() begun by the resumed code can store its own reply
    // without losing it.
    if (const auto waiting = std::exchange(playback, nullptr))
        waiting->resolve(true);
}

} // namespace Quillo
