#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/SoundClip.h"

#include <memory>

namespace Quillo {

// Plays uncompressed PCM WAV files as event sounds on the sound server's default output, one
// playback stream per start. Loading reads the whole file into memory.
class PulseAudioSoundClipLoader final : public SoundClipLoading
{
public:
    // The connection is made at start-up, so the first cue finds the server ready.
    explicit PulseAudioSoundClipLoader(std::shared_ptr<PulseAudioConnection> connection);
    ~PulseAudioSoundClipLoader() override;

    std::unique_ptr<SoundClip> loadSoundClip(const QString &path) override;

private:
    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
