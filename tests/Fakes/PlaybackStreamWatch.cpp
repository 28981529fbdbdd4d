/*
 * Runs `pactl subscribe` as a child process and counts the new playback streams among the event
 * lines it prints. Output is handled in readEvents() as it arrives, so the count moves on only
 * while the event loop runs.
 */
#include "Fakes/PlaybackStreamWatch.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PulseAudioTestModule.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

PlaybackStreamWatch::~PlaybackStreamWatch()
{
    // The subscription does not end by itself, and the process must be gone before its QProcess is
    // destroyed.
    subscriber.kill();
    subscriber.waitForFinished(hangLimitMsecs);
}

bool PlaybackStreamWatch::start()
{
    QObject::connect(&subscriber, &QProcess::readyReadStandardOutput, [this] { readEvents(); });
    subscriber.start(u"pactl"_s, {u"subscribe"_s});
    if (!subscriber.waitForStarted(hangLimitMsecs))
        return false;
    // The subscription is live once the arrival of another client shows in it; clients come
    // until one does.
    const QDeadlineTimer deadline(hangLimit);
    while (!clientSeen && !deadline.hasExpired()) {
        // Each `pactl` run connects as a new client and so causes the awaited event.
        PulseAudioTestModule::pactl({u"stat"_s});
        processEventsUntil([this] { return clientSeen; }, 200ms);
    }
    return clientSeen;
}

void PlaybackStreamWatch::readEvents()
{
    // Output may break off in mid-line; the unfinished rest stays for the next read.
    partialLine += subscriber.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = partialLine.indexOf('\n')) >= 0) {
        const QByteArray line = partialLine.left(end).trimmed();
        partialLine.remove(0, end + 1);
        // "Event 'new' on sink-input #12"
        if (line.startsWith("Event 'new' on client #"))
            clientSeen = true;
        else if (line.startsWith("Event 'new' on sink-input #"))
            ++count;
    }
}

} // namespace Quillo
