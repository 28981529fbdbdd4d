/*
 * Runs the calling thread's events by hand, either until a condition holds or until no posted
 * event is left.
 */
#include "Fakes/EventLoop.h"

#include "Support/PostedEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtGlobal>

namespace Quillo {

bool processEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    // The condition is checked before the deadline, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void processPendingEvents()
{
    if (!deliverPostedEvents(hangLimit))
        qFatal("processPendingEvents: events were still being posted");
}

} // namespace Quillo
