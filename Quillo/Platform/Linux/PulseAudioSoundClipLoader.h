#pragma once

#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/SoundClip.h"

#include <QByteArray>

#include <memory>

namespace Quillo {

// Plays uncompressed PCM WAV files as event sounds on the sound server's default output, one
// playback stream per start. Loading reads the whole file into memory.
class PulseAudioSoundClipLoader final : public SoundClipLoading
{
public:
    // Connects in the background at once, so that the first cue finds the server ready.
    // `server` as libpulse takes it ("unix:/path/native"); empty for the session's default.
    explicit PulseAudioSoundClipLoader(const QByteArray &server = {});
    ~PulseAudioSoundClipLoader() override;

    std::unique_ptr<SoundClip> loadSoundClip(const QString &path) override;

private:
    const std::shared_ptr<PulseAudioConnection> connection;
};

} // namespace Quillo
