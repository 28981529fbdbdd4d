/*
 * Folds repeated refresh requests into one queued call, with a flag telling whether one is still
 * wanted.
 */
#include "Views/PageBlocks/NextTurnRefresh.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace Quillo {

NextTurnRefresh::NextTurnRefresh(QObject &owner, std::function<void()> refresh)
    : owner(owner), refresh(std::move(refresh))
{ }

void NextTurnRefresh::schedule()
{
    if (std::exchange(pending, true))
        return;
    QMetaObject::invokeMethod(
        &owner,
        [this] {
            // Lowered before the refresh runs, so that a request made during it queues another.
            if (std::exchange(pending, false))
                refresh();
        },
        Qt::QueuedConnection);
}

} // namespace Quillo
