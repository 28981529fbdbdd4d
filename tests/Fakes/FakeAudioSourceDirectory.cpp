/*
 * Answers listing requests from fields the test sets and keeps a single watcher callback.
 */
#include "Fakes/FakeAudioSourceDirectory.h"

namespace Quillo {

std::optional<QList<AudioSource>> FakeAudioSourceDirectory::sources()
{
    ++listCount;
    if (!answers)
        return std::nullopt;
    return available;
}

QCoro::Task<std::optional<AudioSourceListing>> FakeAudioSourceDirectory::requestListing()
{
    // Goes through sources(), so this request also raises `listCount`.
    const std::optional<QList<AudioSource>> listed = sources();
    if (!listed)
        co_return std::nullopt;
    co_return AudioSourceListing {*listed, defaultID};
}

bool FakeAudioSourceDirectory::startWatching(std::function<void()> onChange)
{
    ++startWatchingCount;
    // A refusal is still counted and leaves an earlier watcher installed; a success replaces it.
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
