#pragma once

#include <QUrl>

#include <functional>
#include <memory>

namespace Quillo {

// Plays one sound streamed from an address, on the main thread. The address may carry a
// credential: it is never logged.
class AudioStreamPlayer
{
public:
    virtual ~AudioStreamPlayer() = default;

    // Starts streaming `url`; `finished` runs on the main thread's event loop when the sound has
    // played to its end, never after the player is destroyed.
    virtual void play(const QUrl &url, std::function<void()> finished) = 0;
    virtual void pause() = 0;
};

// Makes a player; none where this desktop has nothing to play with.
using AudioStreamPlayerFactory = std::function<std::unique_ptr<AudioStreamPlayer>()>;

// The entry point of a player module, looked up by this name: a new player, which the caller owns.
using MakeAudioStreamPlayer = AudioStreamPlayer *(*)();
inline constexpr char makeAudioStreamPlayerSymbol[] = "quillo_make_audio_stream_player";

} // namespace Quillo
