#pragma once

#include "Emulators/DevelopmentBackend.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <utility>

namespace Quillo {

template<typename Outcome>
struct HangingRequestOutcomes
{
    // Left unanswered until its time-out passed on the clock.
    Outcome timedOut;
    // Stopped while it waited for its reply.
    Outcome cancelled;
};

// Makes `route` never answer, then sends two requests to it through `send(stopToken)`: the first
// is left until `timeout` has passed on `clock` (and must still be waiting 1 ms before), the
// second is stopped in flight. How a client's own time-out and a cancellation end.
template<typename Outcome, typename Send>
HangingRequestOutcomes<Outcome> sendToHangingRoute(DevelopmentBackend &backend,
    const QString &route, ManualClock &clock, std::chrono::milliseconds timeout, Send send)
{
    using std::chrono::milliseconds;
    backend.script("POST", route, hangingReply());
    const qsizetype sentBefore = backend.requests().size();

    RunningTask<Outcome> slow(send(std::stop_token {}));
    EXPECT_TRUE(processEventsUntil([&] { return backend.requests().size() == sentBefore + 1; }));
    clock.advance(timeout - milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(slow.isFinished());
    clock.advance(milliseconds(1));
    Outcome timedOut = std::move(slow.wait());

    std::stop_source stop;
    RunningTask<Outcome> cancelled(send(stop.get_token()));
    EXPECT_TRUE(processEventsUntil([&] { return backend.requests().size() == sentBefore + 2; }));
    stop.request_stop();
    return {std::move(timedOut), std::move(cancelled.wait())};
}

} // namespace Quillo
