#include "Fakes/EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QtGlobal>

namespace Quillo {

namespace {

// Installed on the application, sees every event delivered to an object of the main thread.
class DeliveryCounter final : public QObject
{
public:
    int delivered = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++delivered;
        return false;
    }
};

} // namespace

bool processEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void processPendingEvents()
{
    Q_ASSERT(QCoreApplication::instance()->thread() == QThread::currentThread());
    DeliveryCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const QDeadlineTimer deadline(hangLimit);
    do {
        if (deadline.hasExpired())
            qFatal("processPendingEvents: events were still being posted");
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents();
        // A deleteLater() called outside any event handler waits for an explicit request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (counter.delivered > 0);
    QCoreApplication::instance()->removeEventFilter(&counter);
}

} // namespace Quillo
