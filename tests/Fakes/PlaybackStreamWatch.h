#pragma once

#include <QByteArray>
#include <QProcess>

namespace Quillo {

// The playback streams that begin on the headless session's sound server, as the server's own
// events tell them (`pactl subscribe`): a stream is seen however briefly it lives, where a look at
// the streams now and then can fall between its start and its end. That none plays any more is
// a lasting state, which PulseAudioTestModule::playingStreamCount() shows.
class PlaybackStreamWatch final
{
public:
    PlaybackStreamWatch() = default;
    ~PlaybackStreamWatch();

    PlaybackStreamWatch(const PlaybackStreamWatch &) = delete;
    PlaybackStreamWatch &operator=(const PlaybackStreamWatch &) = delete;

    // Subscribes and waits until the server's events arrive; false when they did not.
    bool start();

    // Streams that began since the start.
    int begun() const { return count; }

private:
    void readEvents();

    QProcess subscriber;
    QByteArray partialLine;
    int count = 0;
    bool clientSeen = false;
};

} // namespace Quillo
