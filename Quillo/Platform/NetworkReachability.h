#pragma once

#include <QObject>

namespace Quillo {

// Whether the machine has a network that may reach the backend, as the desktop reports it.
// Main thread only.
class NetworkReachability : public QObject
{
    Q_OBJECT

public:
    enum class State {
        // Nobody reports it (not yet watching, or the desktop has no network service).
        unknown,
        offline,
        online,
    };

    using QObject::QObject;

    virtual State state() const = 0;
    // Begins following the desktop's reports; before the first call the state is unknown and
    // nothing is signalled. Calling it again does nothing.
    virtual void startWatching() = 0;

Q_SIGNALS:
    void stateChanged();
};

} // namespace Quillo
