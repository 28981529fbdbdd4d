#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

namespace Quillo {

// Queues `work` on `worker` at once; the returned task awaits its value on the caller's thread.
// The work runs to its end even when nobody awaits the task any more.
template<typename T>
QCoro::Task<T> runOnWorker(QThreadPool &worker, std::function<T()> work)
{
    // Shared, because the pool takes copyable jobs and QPromise only moves.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    worker.start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace Quillo
