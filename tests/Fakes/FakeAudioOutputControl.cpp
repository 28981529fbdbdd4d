#include "Fakes/FakeAudioOutputControl.h"

namespace Quillo {

std::optional<float> FakeAudioOutputControl::volume(const QString &output)
{
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.volumeReadable)
        return std::nullopt;
    return found->second.volume;
}

std::optional<bool> FakeAudioOutputControl::isMuted(const QString &output)
{
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.muteReadable)
        return std::nullopt;
    return found->second.muted;
}

bool FakeAudioOutputControl::setVolume(const QString &output, float volume)
{
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.volumeWritable)
        return false;
    found->second.volume = volume;
    writes.push_back({output, volume, std::nullopt});
    return true;
}

bool FakeAudioOutputControl::setMuted(const QString &output, bool muted)
{
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.muteWritable)
        return false;
    found->second.muted = muted;
    writes.push_back({output, std::nullopt, muted});
    return true;
}

} // namespace Quillo
