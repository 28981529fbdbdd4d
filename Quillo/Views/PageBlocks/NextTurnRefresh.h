#pragma once

#include <functional>

class QObject;

namespace Quillo {

// Runs a view's refresh once, on the next turn of the event loop, however many changes asked for
// it during this one. A refresh the view runs directly in the meantime shows the same state, so
// the pending one is then dropped. Nothing runs once the owner is gone.
class NextTurnRefresh
{
public:
    NextTurnRefresh(QObject &owner, std::function<void()> refresh);

    // Asks for the refresh on the next turn.
    void schedule();
    // Tells that the view has just refreshed: what was asked for is shown.
    void refreshed() { pending = false; }

private:
    QObject &owner;
    std::function<void()> refresh;
    bool pending = false;
};

} // namespace Quillo
