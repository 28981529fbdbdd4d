#pragma once

#include <chrono>

namespace Quillo {

// Delivers the events posted to this thread (queued calls, resumptions queued for the next turn,
// deferred deletions) and then those they post in turn, until none is left or `limit` passed;
// false when events were still being posted at the limit. Waits for nothing: timers and sockets
// are not looked at. On the application's thread.
bool deliverPostedEvents(std::chrono::milliseconds limit);

} // namespace Quillo
