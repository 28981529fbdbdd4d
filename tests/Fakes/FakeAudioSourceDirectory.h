#pragma once

#include "Platform/AudioSourceDirectory.h"

namespace Quillo {

// A sound server's sources as the test sets them. `announceChange` plays the server's change
// notice, on the calling thread, while someone watches.
class FakeAudioSourceDirectory final : public AudioSourceDirectory
{
public:
    std::optional<QList<AudioSource>> sources() override;
    std::optional<AudioDeviceID> defaultSourceID() override { return defaultID; }
    // Answers at once.
    QCoro::Task<std::optional<AudioSourceListing>> requestListing() override;
    bool startWatching(std::function<void()> onChange) override;
    void stopWatching() override;

    // False when nobody watches.
    bool announceChange() const;
    bool isWatched() const { return static_cast<bool>(watcher); }

    QList<AudioSource> available;
    // False: the server does not answer.
    bool answers = true;
    std::optional<AudioDeviceID> defaultID;
    // False: the server refuses to be watched.
    bool watchingSucceeds = true;
    int listCount = 0;
    int startWatchingCount = 0;

private:
    std::function<void()> watcher;
};

} // namespace Quillo
