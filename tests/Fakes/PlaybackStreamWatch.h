#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSet>

namespace Quillo {

// The playback streams of the headless session's sound server, as the server's own events tell
// them (`pactl subscribe`): a stream is seen however briefly it lives, where a look at the
// streams now and then can fall between its start and its end.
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
    // Those of them not yet ended.
    int playing() const { return int(live.size()); }

private:
    void readEvents();

    QProcess subscriber;
    QByteArray partialLine;
    QSet<QByteArray> live;
    int count = 0;
    bool clientSeen = false;
};

} // namespace Quillo
