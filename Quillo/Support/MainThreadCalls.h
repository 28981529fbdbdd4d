#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Quillo {

// Calls made from any thread for the main thread's event loop, made there in the order they came.
// While a frequent alarm ticks on the main thread, they wait for its next tick, which makes them:
// the thread wakes once for both. Otherwise one posted event makes them on the loop's next turn.
// A clock keeps one and tells it when its frequent alarms start, tick and stop.
class MainThreadCalls : public std::enable_shared_from_this<MainThreadCalls>
{
public:
    // A repeating alarm of at most this period carries the calls; none waits longer.
    static constexpr std::chrono::milliseconds longestWait {50};
    static constexpr bool carriedBy(std::chrono::nanoseconds period)
    {
        return period > std::chrono::nanoseconds::zero() && period <= longestWait;
    }

    // Any thread.
    void add(std::function<void()> call);
    // Main thread: makes the calls waiting, in order.
    void makeWaiting();
    // Main thread: a frequent alarm started or stopped. Calls left waiting when the last one
    // stops are posted.
    void tickerStarted();
    void tickerStopped();

private:
    void postMakeWaiting();

    std::mutex lock;
    std::vector<std::function<void()>> waiting;
    int tickers = 0;
};

} // namespace Quillo
