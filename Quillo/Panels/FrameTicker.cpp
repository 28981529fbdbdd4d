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
    // One repeating alarm for the whole run: a frame costs one wake-up, not a new timer.
    if (running)
        alarm = m_clock.wakeEvery(interval, [this] { Q_EMIT tick(); });
    else
        alarm.reset();
}

} // namespace Quillo
