#include "Panels/FrameTicker.h"

#include <QTimeZone>

namespace Quillo {

FrameTicker::FrameTicker(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) { }

double FrameTicker::time() const
{
    static const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(referenceDate.msecsTo(m_clock.now())) / 1000.0;
}

void FrameTicker::setRunning(bool running)
{
    if (running == isRunning())
        return;
    if (running)
        scheduleNext();
    else
        alarm.reset();
}

void FrameTicker::scheduleNext()
{
    alarm = m_clock.wakeAfter(interval, [this] {
        scheduleNext();
        Q_EMIT tick();
    });
}

} // namespace Quillo
