#pragma once

#include <sys/types.h>

namespace Quillo {

// Holds the headless session's sound server still (SIGSTOP) while it lives: what clients send
// meanwhile waits in their sockets and is answered once it goes. Nothing here may wait for the
// server, `pactl` included.
class SoundServerPause final
{
public:
    SoundServerPause();
    ~SoundServerPause();

    SoundServerPause(const SoundServerPause &) = delete;
    SoundServerPause &operator=(const SoundServerPause &) = delete;

    // Whether the server was found and stopped.
    bool isPaused() const { return server > 0; }

private:
    pid_t server = 0;
};

} // namespace Quillo
