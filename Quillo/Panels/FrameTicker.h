#pragma once

#include "Support/Clock.h"

#include <QObject>

#include <memory>

namespace Quillo {

// Drives an animation at 30 frames a second on a clock, and only while it runs: a hidden panel or
// a still picture costs no timer.
class FrameTicker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::nanoseconds interval {1'000'000'000 / 30};

    explicit FrameTicker(Clock &clock, QObject *parent = nullptr);

    // The animations' time: seconds since 1 January 2001, 00:00 UTC, on the clock's wall time.
    double time() const;

    void setRunning(bool running);
    bool isRunning() const { return alarm != nullptr; }

Q_SIGNALS:
    void tick();

private:
    Clock &m_clock;
    std::unique_ptr<ClockAlarm> alarm;
};

} // namespace Quillo
