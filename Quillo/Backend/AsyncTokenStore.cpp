#include "Backend/AsyncTokenStore.h"

#include "Support/WorkerTask.h"

#include <utility>

namespace Quillo {

AsyncTokenStore::AsyncTokenStore(std::shared_ptr<AuthTokenStoring> store) : store(std::move(store))
{
    worker.setMaxThreadCount(1);
    // The keyring is asked at start-up, at sign-in and sign-out and as a dictation starts: its
    // thread ends as soon as the calls queued are done, and a waiting program keeps none.
    worker.setExpiryTimeout(0);
}

QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> AsyncTokenStore::readAuthToken()
{
    return runOnWorker<Result<std::optional<QString>, KeychainStoreError>>(
        worker, [store = store] { return store->readAuthToken(); });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::saveAuthToken(QString token)
{
    return runOnWorker<std::optional<KeychainStoreError>>(
        worker, [store = store, token = std::move(token)] { return store->saveAuthToken(token); });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::deleteAuthToken()
{
    return runOnWorker<std::optional<KeychainStoreError>>(
        worker, [store = store] { return store->deleteAuthToken(); });
}

} // namespace Quillo
