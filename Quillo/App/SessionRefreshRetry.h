#pragma once

#include "Platform/NetworkReachability.h"
#include "Support/Clock.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace Quillo {

// When to try a session refresh again after it could not reach the backend: 5 s, 15 s and 60 s
// after the first, second and third failure in a row, every 5 minutes after that, and at once
// when the desktop reports the network back after it was gone. The delays run whatever the
// desktop reports, which may be wrong (a backend on this machine, a network it does not manage).
// Starts watching the network at the first failure. Main thread only.
class SessionRefreshRetry final : public QObject
{
    Q_OBJECT

public:
    SessionRefreshRetry(
        Clock &clock, std::shared_ptr<NetworkReachability> reachability, QObject *parent = nullptr);
    ~SessionRefreshRetry() override;

    // An attempt failed on the transport: one more attempt is due, after the next delay.
    void attemptFailed();
    // Forgets the failures and the attempt due.
    void stop();
    // A failure was reported and not stopped since: an attempt is due, or under way.
    bool isActive() const { return failures > 0; }

    // The delay after `failures` failures in a row (at least one).
    static std::chrono::seconds delayAfter(int failures);

Q_SIGNALS:
    // Once for each attemptFailed() that was not stopped.
    void attemptDue();

private:
    void reachabilityChanged();
    void fire();

    Clock &clock;
    const std::shared_ptr<NetworkReachability> reachability;
    std::unique_ptr<ClockAlarm> alarm;
    int failures = 0;
    bool pending = false;
    // The network was reported gone since the last attempt: its return is worth an attempt.
    bool wentOffline = false;
};

} // namespace Quillo
