#pragma once

#include <QThread>

#include <atomic>

namespace Quillo {

// A screen reader's review mode on this process: a thread of its own that walks the whole
// accessibility tree over the AT-SPI bus in a loop (each object's role, name, state, extents and
// children), while the test works the windows. The toolkit's bridge answers on the main thread
// whenever the test runs the event loop, so the walks interleave with whatever the test does; an
// object the bridge hands out after its widget was deleted ends the process.
class AccessibilityTreeWalker final : public QThread
{
public:
    AccessibilityTreeWalker();
    // Stops after the walk under way, running the event loop meanwhile so that it can finish.
    ~AccessibilityTreeWalker() override;

    // Runs the event loop until a walk that starts after this call has finished; false when none
    // could (the bus or this application cannot be reached).
    bool waitForWholeWalk();
    // Objects the walks reached, all walks together.
    int objectsRead() const { return objects.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> stopping = false;
    std::atomic<bool> failed = false;
    std::atomic<int> walks = 0;
    std::atomic<int> objects = 0;
};

} // namespace Quillo
