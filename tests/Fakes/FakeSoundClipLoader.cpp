/*
 * Hands out silent clips that add their starts and stops to one record shared with the loader.
 */
#include "Fakes/FakeSoundClipLoader.h"

namespace Quillo {
namespace {

class FakeSoundClip final : public SoundClip
{
public:
    FakeSoundClip(std::shared_ptr<FakeSoundClipLoader::Playback> playback,
        std::chrono::milliseconds length, bool starts)
        : playback(std::move(playback)), length(length), starts(starts)
    { }

    std::chrono::milliseconds duration() const override { return length; }
    bool start() override
    {
        // A refused start is not counted.
        if (!starts)
            return false;
        ++playback->starts;
        return true;
    }
    void stop() override { ++playback->stops; }

private:
    // Shared ownership keeps the counts valid for a clip that outlives its loader.
    std::shared_ptr<FakeSoundClipLoader::Playback> playback;
    std::chrono::milliseconds length;
    bool starts;
};

} // namespace

std::unique_ptr<SoundClip> FakeSoundClipLoader::loadSoundClip(const QString &path)
{
    // Recorded first, so paths of missing files are listed too.
    loads.append(path);
    if (!filesExist)
        return nullptr;
    return std::make_unique<FakeSoundClip>(playback, clipDuration, clipsStart);
}

} // namespace Quillo
