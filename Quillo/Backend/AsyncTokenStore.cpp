#include "Backend/AsyncTokenStore.h"

#include "Support/LingeringWork.h"
#include "Support/Log.h"
#include "Support/WorkerTask.h"

#include <QFutureWatcher>

#include <utility>

namespace Quillo {

namespace {

// A save or delete that failed after the keyring's waits were ended was given up by the quit:
// the keyring may keep a token the user signed out of, or lack the one they signed in with.
std::optional<KeychainStoreError> noteAbandonedChange(QStringView operation,
    const std::atomic<bool> &stopped, std::optional<KeychainStoreError> failure)
{
    if (failure && stopped) {
        Log::error(LogCategory::performance,
            LogLine(u"keychain_change_abandoned").field(u"operation", operation));
    }
    return failure;
}

} // namespace

AsyncTokenStore::AsyncTokenStore(std::shared_ptr<AuthTokenStoring> store) : store(std::move(store))
{
    worker.setMaxThreadCount(1);
    // The keyring is asked at start-up, at sign-in and sign-out and as a dictation starts: its
    // thread ends as soon as the calls queued are done, and a waiting program keeps none.
    worker.setExpiryTimeout(0);
}

AsyncTokenStore::~AsyncTokenStore()
{
    delete inFlight;
}

QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> AsyncTokenStore::readAuthToken()
{
    return run<Result<std::optional<QString>, KeychainStoreError>>(
        [store = store] { return store->readAuthToken(); });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::saveAuthToken(QString token)
{
    return run<std::optional<KeychainStoreError>>(
        [store = store, stopped = stopped, token = std::move(token)] {
            return noteAbandonedChange(u"save", *stopped, store->saveAuthToken(token));
        });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::deleteAuthToken()
{
    return run<std::optional<KeychainStoreError>>([store = store, stopped = stopped] {
        return noteAbandonedChange(u"delete", *stopped, store->deleteAuthToken());
    });
}

template<typename T>
QCoro::Task<T> AsyncTokenStore::run(std::function<T()> work)
{
    if (callsInFlight++ == 0 && !*stopped) {
        inFlight = new QObject;
        LingeringWork::shared().add(*inFlight, [this] {
            stopWaiting();
            delete inFlight;
        });
    }
    QFuture<T> future = startOnWorker(worker, std::move(work));
    auto *watcher = new QFutureWatcher<T>(&callEnds);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &callEnds, [this, watcher] {
        watcher->deleteLater();
        callEnded();
    });
    watcher->setFuture(future);
    co_return co_await future;
}

void AsyncTokenStore::callEnded()
{
    if (--callsInFlight == 0)
        delete inFlight;
}

void AsyncTokenStore::stopWaiting()
{
    if (stopped->exchange(true))
        return;
    store->stopWaiting();
}

} // namespace Quillo
