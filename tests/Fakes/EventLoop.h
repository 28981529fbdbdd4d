#pragma once

#include <chrono>
#include <functional>

// Running the Qt event loop by hand from a test's thread.
//
// Time the code under test waits for is driven by a ManualClock; a test waits for the condition
// it needs, never for a span of real time.

namespace Quillo {

// The one real-time limit of the tests: it only stops a test that would otherwise hang (an error
// in the code under test) and measures nothing. It is sized for the slowest machine the tests run
// on, two cores shared with other work and the sanitizers without optimisation, where a wait that
// takes a second alone can take a minute; every wait of the tests and fakes takes it.
inline constexpr std::chrono::milliseconds hangLimit {std::chrono::minutes(3)};
// The same, for the blocking waits of QProcess and others that take milliseconds.
inline constexpr int hangLimitMsecs = int(hangLimit.count());

// Processes events, waiting for more when there are none, until `done()` holds; false when the
// limit passed first. For what arrives from outside the thread: sockets, other threads, the
// desktop.
bool processEventsUntil(
    const std::function<bool()> &done, std::chrono::milliseconds limit = hangLimit);

// Delivers the events posted to this thread (queued calls, resumptions queued for the next turn,
// deferred deletions) and then those they post in turn, until none is left. Waits for nothing:
// timers and sockets are not looked at. Ends the test program when events are still being posted
// after the hang limit.
void processPendingEvents();

} // namespace Quillo
