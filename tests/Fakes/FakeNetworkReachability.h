#pragma once

#include "Platform/NetworkReachability.h"

namespace Quillo {

// A network whose state the test sets; it reports nothing until watched, as the desktop's does.
class FakeNetworkReachability final : public NetworkReachability
{
    Q_OBJECT

public:
    State state() const override { return watching ? current : State::unknown; }
    void startWatching() override { watching = true; }

    // Signals the change when it is watched and the state changed.
    void set(State state)
    {
        const State before = this->state();
        current = state;
        if (this->state() != before)
            Q_EMIT stateChanged();
    }

    bool watching = false;

private:
    State current = State::unknown;
};

} // namespace Quillo
