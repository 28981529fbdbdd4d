#include "Support/PostedEvents.h"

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

bool deliverPostedEvents(std::chrono::milliseconds limit)
{
    Q_ASSERT(QCoreApplication::instance()->thread() == QThread::currentThread());
    DeliveryCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const QDeadlineTimer deadline(limit);
    bool drained = false;
    while (!drained && !deadline.hasExpired()) {
        counter.delivered = 0;
        // Delivers only what was posted before the call: what those events post waits for the
        // next round.
        QCoreApplication::sendPostedEvents();
        // A deleteLater() called outside any event handler waits for an explicit request.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drained = counter.delivered == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return drained;
}

} // namespace Quillo
