#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace Quillo {

// How a playback ended.
enum class AudioPlaybackEnd {
    // The sound played to its end.
    finished,
    // The player could not play it (not a sound it can decode, no output, ...).
    failed,
};

// Plays one recording held in memory, on the main thread, without blocking it.
class AudioStreamPlayer
{
public:
    virtual ~AudioStreamPlayer() = default;

    // Starts playing `audio` (a whole file, e.g. AAC in MP4); `ended` runs once, on the main
    // thread's event loop, when the sound has played to its end or the player failed, never after
    // the player is destroyed.
    virtual void play(QByteArray audio, std::function<void(AudioPlaybackEnd)> ended) = 0;
    virtual void pause() = 0;
};

// Makes a player; none where this desktop has nothing to play with.
using AudioStreamPlayerFactory = std::function<std::unique_ptr<AudioStreamPlayer>()>;

// The entry point of a player module, looked up by this name: a new player, which the caller owns.
using MakeAudioStreamPlayer = AudioStreamPlayer *(*)();
inline constexpr char makeAudioStreamPlayerSymbol[] = "quillo_make_audio_stream_player";

} // namespace Quillo
