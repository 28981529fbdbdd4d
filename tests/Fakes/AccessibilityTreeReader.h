#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace Quillo {

// A screen reader's review mode over this process: from a thread of its own, it reads the whole
// accessibility tree over the AT-SPI bus again and again (each element's role, name, state and
// extents, then its children) while the test works the windows. The toolkit's bridge answers on
// the main thread, whenever its event loop runs, so the reading interleaves with what the test
// does there.
class AccessibilityTreeReader
{
public:
    // Starts reading once the registry lists this process; started() tells whether it did.
    AccessibilityTreeReader();
    // Stops, running the event loop until the thread's last call has been answered.
    ~AccessibilityTreeReader();

    bool started() const { return thread.joinable(); }
    // Runs the event loop until the bridge has answered `count` more of the reader's calls;
    // false when the reader stopped before.
    bool waitForAnswers(int count);
    // The walks of the whole tree finished so far.
    int walks() const { return state->walks; }

    struct State
    {
        std::atomic<bool> stop = false;
        std::atomic<bool> stopped = false;
        std::atomic<int> answers = 0;
        std::atomic<int> walks = 0;
    };

private:
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};

// A screen reader in another process presses Tab `presses` times through the X server and reads
// this process's whole accessibility tree after each press, while this thread's event loop runs
// and answers it; true once it has read through to the end, false when it could not (or this
// process did not live to see it).
bool tabWithAScreenReaderReading(int presses);

} // namespace Quillo
