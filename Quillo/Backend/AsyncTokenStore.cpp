#include "Backend/AsyncTokenStore.h"

#include "Platform/PreferenceDatabase.h"
#include "Support/LingeringWork.h"
#include "Support/Log.h"
#include "Support/WorkerTask.h"

#include <QCoreApplication>
#include <QFutureWatcher>

#include <memory>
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

AsyncTokenStore::PendingDeletion::PendingDeletion(PreferenceDatabase &userDefaults, QString service)
    : userDefaults(&userDefaults), service(std::move(service)), leftByEarlierRun(isNoted())
{ }

bool AsyncTokenStore::PendingDeletion::isNoted() const
{
    return userDefaults->string(PreferenceKey::authTokenDeletionPending) == service;
}

void AsyncTokenStore::PendingDeletion::note() const
{
    // Unwritten, a deletion given up by a quit leaves the token to the next launch.
    if (!isNoted())
        (void)userDefaults->set(PreferenceKey::authTokenDeletionPending, service);
}

void AsyncTokenStore::PendingDeletion::forget()
{
    leftByEarlierRun = false;
    if (isNoted())
        (void)userDefaults->remove(PreferenceKey::authTokenDeletionPending);
}

void AsyncTokenStore::PendingDeletion::refused()
{
    if (!leftByEarlierRun)
        forget();
}

AsyncTokenStore::AsyncTokenStore(
    std::shared_ptr<AuthTokenStoring> store, PreferenceDatabase &userDefaults, QString service)
    : store(std::move(store)), pendingDeletion(userDefaults, std::move(service))
{
    worker.setMaxThreadCount(1);
    // The keyring is asked at start-up, at sign-in and sign-out and as a dictation starts: its
    // thread ends as soon as the calls queued are done, and a waiting program keeps none.
    worker.setExpiryTimeout(0);
}

AsyncTokenStore::~AsyncTokenStore()
{
    delete inFlight;
    // The calls' ends are learnt before the store goes.
    worker.waitForDone();
    const QObjectList watchers = callEnds.children();
    for (QObject *watcher : watchers)
        QCoreApplication::sendPostedEvents(watcher);
}

QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> AsyncTokenStore::readAuthToken()
{
    // A save made after the deletion reaches the keyring before this read does.
    if (pendingDeletion.isNoted() && latestSave <= latestDeletion)
        return readAfterDeletion();
    return run<Result<std::optional<QString>, KeychainStoreError>>(
        [store = store] { return store->readAuthToken(); });
}

QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> AsyncTokenStore::readAfterDeletion()
{
    // The user signed out of the token still stored: it signs nobody in, and goes now.
    co_await deleteAuthToken();
    co_return std::optional<QString>();
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::saveAuthToken(QString token)
{
    const quint64 change = latestSave = ++changesMade;
    return run<std::optional<KeychainStoreError>>(
        [store = store, stopped = stopped, token = std::move(token)] {
            return noteAbandonedChange(u"save", *stopped, store->saveAuthToken(token));
        },
        [this, change](const std::optional<KeychainStoreError> &failure) {
            if (failure && latestSave == change)
                latestSave = 0;
            // A deletion made after this save decides the note.
            if (!failure && latestDeletion < change)
                pendingDeletion.forget();
        });
}

QCoro::Task<std::optional<KeychainStoreError>> AsyncTokenStore::deleteAuthToken()
{
    const quint64 change = latestDeletion = ++changesMade;
    pendingDeletion.note();
    return run<std::optional<KeychainStoreError>>(
        [store = store, stopped = stopped] {
            return noteAbandonedChange(u"delete", *stopped, store->deleteAuthToken());
        },
        [this, change](const std::optional<KeychainStoreError> &failure) {
            // A later deletion decides the note.
            if (latestDeletion != change)
                return;
            if (!failure)
                pendingDeletion.forget();
            else if (!*stopped)
                pendingDeletion.refused();
        });
}

template<typename T>
QCoro::Task<T> AsyncTokenStore::run(std::function<T()> work, std::function<void(const T &)> ended)
{
    if (callsInFlight++ == 0 && !*stopped) {
        inFlight = new QObject;
        LingeringWork::shared().add(*inFlight, [this] {
            stopWaiting();
            delete inFlight;
        });
    }
    QFuture<T> future = startOnWorker(worker, std::move(work));
    // The store learns the call's end once, before its caller does: from the watcher, or here
    // when the call had ended before it was awaited and the caller goes on without waiting for
    // the watcher.
    const auto learn
        = [this, ended = std::move(ended), learnt = std::make_shared<bool>(false)](const T &value) {
              if (std::exchange(*learnt, true))
                  return;
              if (ended)
                  ended(value);
              callEnded();
          };
    auto *watcher = new QFutureWatcher<T>(&callEnds);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &callEnds, [watcher, learn] {
        watcher->deleteLater();
        learn(watcher->result());
    });
    watcher->setFuture(future);
    T value = co_await future;
    learn(value);
    co_return value;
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
