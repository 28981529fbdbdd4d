#pragma once

#include "Platform/AudioStreamPlayer.h"

#include <memory>

namespace Quillo {

// History playback's players come from a module of their own (Qt Multimedia and GStreamer),
// loaded the first time a recording is played, never while the program waits.
class MediaPlayerModule
{
public:
    MediaPlayerModule() = delete;

    // Main thread. A new player; none when the module is missing or unusable (the first time, an
    // error line says where it was looked for and why it failed).
    static std::unique_ptr<AudioStreamPlayer> makePlayer();
};

} // namespace Quillo
