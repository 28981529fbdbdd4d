#include "Fakes/FakeAudioSourceDirectory.h"

namespace Quillo {

std::optional<QList<AudioSource>> FakeAudioSourceDirectory::sources()
{
    ++listCount;
    if (!answers)
        return std::nullopt;
    return available;
}

QCoro::Task<std::optional<QList<AudioSource>>> FakeAudioSourceDirectory::requestSources()
{
    co_return sources();
}

QCoro::Task<std::optional<AudioDeviceID>> FakeAudioSourceDirectory::requestDefaultSourceID()
{
    const std::optional<AudioDeviceID> answer = defaultID;
    co_return answer;
}

bool FakeAudioSourceDirectory::startWatching(std::function<void()> onChange)
{
    ++startWatchingCount;
    if (!watchingSucceeds)
        return false;
    watcher = std::move(onChange);
    return true;
}

void FakeAudioSourceDirectory::stopWatching()
{
    watcher = {};
}

bool FakeAudioSourceDirectory::announceChange() const
{
    if (!watcher)
        return false;
    watcher();
    return true;
}

} // namespace Quillo
