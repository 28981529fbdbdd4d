/*
 * Queues calls from other threads and runs them in batches on the application's thread. A batch is
 * started either by a posted event or by a caller of makeWaiting() while tickers are counted. The
 * lock guards the queue and the count, and is never held while a call runs.
 */
#include "Support/MainThreadCalls.h"

#include <QCoreApplication>

#include <utility>

namespace Quillo {

void MainThreadCalls::add(std::function<void()> call)
{
    bool post = false;
    {
        const std::lock_guard guard(lock);
        // A first call posts for itself and those behind it; a ticker makes them all.
        post = waiting.empty() && tickers == 0;
        waiting.push_back(std::move(call));
    }
    if (post)
        postMakeWaiting();
}

void MainThreadCalls::makeWaiting()
{
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard guard(lock);
        // Taking the whole queue leaves it empty, so a call that adds another starts a new batch
        // instead of changing the vector being walked.
        due.swap(waiting);
    }
    for (const auto &call : due)
        call();
}

void MainThreadCalls::tickerStarted()
{
    const std::lock_guard guard(lock);
    ++tickers;
}

void MainThreadCalls::tickerStopped()
{
    bool post = false;
    {
        const std::lock_guard guard(lock);
        post = --tickers == 0 && !waiting.empty();
    }
    if (post)
        postMakeWaiting();
}

void MainThreadCalls::postMakeWaiting()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [calls = weak_from_this()] {
            if (const auto alive = calls.lock())
                alive->makeWaiting();
        },
        Qt::QueuedConnection);
}

} // namespace Quillo
