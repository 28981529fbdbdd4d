#pragma once

#include "Platform/SoundClip.h"

#include <QStringList>

namespace Quillo {

// Sound clips without sound: they count their starts and stops.
class FakeSoundClipLoader final : public SoundClipLoading
{
public:
    struct Playback
    {
        int starts = 0;
        int stops = 0;
    };

    std::unique_ptr<SoundClip> loadSoundClip(const QString &path) override;

    // The paths asked for, in order.
    QStringList loads;
    // False: every file is missing.
    bool filesExist = true;
    // False: the clips refuse to start.
    bool clipsStart = true;
    std::chrono::milliseconds clipDuration {300};
    // What happened to the clips made so far (they share it).
    std::shared_ptr<Playback> playback = std::make_shared<Playback>();
};

} // namespace Quillo
