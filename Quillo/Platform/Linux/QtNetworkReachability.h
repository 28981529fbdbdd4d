#pragma once

#include "Platform/NetworkReachability.h"

namespace Quillo {

// The reachability Qt's network information reports (NetworkManager over D-Bus, else GLib's
// network monitor). Its back end is loaded when watching starts, not before.
class QtNetworkReachability final : public NetworkReachability
{
    Q_OBJECT

public:
    using NetworkReachability::NetworkReachability;

    State state() const override { return current; }
    void startWatching() override;

private:
    void update();

    bool watching = false;
    State current = State::unknown;
};

} // namespace Quillo
