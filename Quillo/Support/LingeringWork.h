#pragma once

#include "Support/Clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Quillo {

// Work that outlives its owner or needs more turns of the event loop to end well, as a
// websocket's closing handshake or a keyring call in flight does. Quitting lets it end before the loop ends, within a limit
// of its own, and ends at once whatever is left then or when the loop has ended. Main thread.
class LingeringWork final : public QObject
{
public:
    static LingeringWork &shared();

    // `work` counts until it is destroyed; `endNow` ends it at once (it must then go, or leave
    // nothing that needs the loop), and is called before this returns once the loop has ended.
    void add(QObject &work, std::function<void()> endNow);
    bool isEmpty() const;

    // Calls `then` once, on a later turn of the loop (behind the events posted before the call),
    // when no work is left or, at `limit`, after ending what is left.
    void whenDone(Clock &clock, std::chrono::nanoseconds limit, std::function<void()> then);
    // Ends every work at once.
    void endAll();
    // The application's event loop has ended: every work is ended, now and when added. The
    // application's quit says so itself.
    void loopEnded();

private:
    LingeringWork();

    void check();
    void finish();

    struct Entry
    {
        // Kept beside the guard, which a destroyed object may have cleared by its last signal.
        const QObject *address;
        QPointer<QObject> work;
        std::function<void()> endNow;
    };
    std::vector<Entry> entries;
    std::function<void()> waiting;
    std::unique_ptr<ClockAlarm> limitAlarm;
    bool hasLoopEnded = false;
};

} // namespace Quillo
