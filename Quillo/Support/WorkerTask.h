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

// Queues `work` on `worker` at once; its value arrives through the returned future. The work
// runs to its end even when nobody waits for the future any more.
template<typename T>
QFuture<T> startOnWorker(QThreadPool &worker, std::function<T()> work)
{
    // Shared, because the pool takes copyable jobs and QPromise only moves.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    worker.start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// `startOnWorker` for a coroutine: the returned task awaits the value on the caller's thread.
template<typename T>
QCoro::Task<T> runOnWorker(QThreadPool &worker, std::function<T()> work)
{
    co_return co_await startOnWorker(worker, std::move(work));
}

} // namespace Quillo
