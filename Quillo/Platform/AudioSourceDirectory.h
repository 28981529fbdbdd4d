#pragma once

#include "Platform/AudioInputDevice.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Quillo {

// One audio source as the sound server describes it, before any choice of what to offer.
struct AudioSource
{
    AudioDeviceID id = 0;
    // The server's stable name for the source.
    QString uid;
    // The name people see, as the server gives it (untrimmed).
    QString name;
    int channelCount = 0;
    // The source only replays what an output plays.
    bool isMonitor = false;

    bool operator==(const AudioSource &) const = default;
};

// The sources and the default input, as one answer of the sound server.
struct AudioSourceListing
{
    QList<AudioSource> sources;
    // None when there is no default input.
    std::optional<AudioDeviceID> defaultSourceID;
};

// The sound server's audio sources and its default input. Used on the main thread; every
// question is answered within a short, bounded wait, and its `request` form without waiting: the
// thread goes on with its events until the answer comes.
class AudioSourceDirectory
{
public:
    virtual ~AudioSourceDirectory() = default;

    // Every source, in the server's order; none when the server does not answer, which is not
    // the same as a server without sources.
    virtual std::optional<QList<AudioSource>> sources() = 0;
    // The default input; none when there is none or the server does not answer.
    virtual std::optional<AudioDeviceID> defaultSourceID() = 0;
    // Both at once, in one exchange with the server; none when it does not answer.
    virtual QCoro::Task<std::optional<AudioSourceListing>> requestListing() = 0;
    // Calls `onChange` on the main thread whenever a source appears or disappears or the default
    // input may have changed. False when the server refuses to be watched.
    virtual bool startWatching(std::function<void()> onChange) = 0;
    // No `onChange` call follows once this returns.
    virtual void stopWatching() = 0;
};

} // namespace Quillo
