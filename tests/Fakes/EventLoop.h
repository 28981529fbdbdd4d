#pragma once

#include <chrono>
#include <functional>

// Running the Qt event loop by hand from a test's thread.
//
// The real-time limit below only stops a test that would otherwise hang (an error in the code
// under test); it measures nothing. Time the code under test waits for is driven by a ManualClock.

namespace Quillo {

inline constexpr std::chrono::milliseconds hangLimit {std::chrono::seconds(30)};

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
