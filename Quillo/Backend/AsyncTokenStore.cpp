#include "Backend/AsyncTokenStore.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <functional>
#include <utility>

namespace Quillo {

namespace {

// Queues `work` on `worker` at once; the returned task awaits its value.
template<typename T>
QCoro::Task<T> runOn(QThreadPool &worker, std::function<T()> work)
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

} // namespace

AsyncTokenStore::AsyncTokenStore(std::shared_ptr<AuthTokenStoring> store) : store(std::move(store))
{
    worker.setMaxThreadCount(1);
}

QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> AsyncTokenStore::readAuthToken()
{
    return runOn<Result<std::optional<QString>, KeychainStoreError>>(
        worker, [store = store] { return store->readAuthToken(); });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::saveAuthToken(QString token)
{
    return runOn<std::optional<KeychainStoreError>>(
        worker, [store = store, token = std::move(token)] { return store->saveAuthToken(token); });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::deleteAuthToken()
{
    return runOn<std::optional<KeychainStoreError>>(
        worker, [store = store] { return store->deleteAuthToken(); });
}

} // namespace Quillo
