#pragma once

#include "Backend/AuthTokenStoring.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class PreferenceDatabase;

namespace PreferenceKey {
// The keyring service whose account token a deletion has not removed yet.
inline constexpr QStringView authTokenDeletionPending = u"authTokenDeletionPending";
} // namespace PreferenceKey

// The account token store for the main thread: each call runs the synchronous store on a worker
// thread and resumes its caller on the caller's thread. The keyring's calls block on D-Bus and
// on a possible unlock prompt, which must never freeze the interface.
//
// Calls run one at a time, in the order they were made, so a delete made before a save always
// reaches the keyring first. A call is queued when it is made, not when its task is awaited;
// dropping the task leaves the call to run.
//
// A quit lets the calls in flight end first, within its limit for lingering work (a save after a
// sign-in, a delete at a sign-out), and then ends the keyring's waits: what is left fails at
// once, and a save or delete lost so is logged. Once the application's loop has ended, the waits
// of calls still in flight or made later end at once. Main thread only.
//
// A deletion is noted in the user defaults, under the keyring item's `service`, as it is made;
// it is forgotten once it succeeds, or when the keyring refuses it outside a quit and no earlier
// run left it (the token then stays, and so does the account it signs in). The calls' ends are
// learnt on the main thread, at the latest as the store goes. A deletion given up by a quit stays
// noted: while one is, a read tries the deletion again and finds no token, so a launch after that
// quit stays signed out. A save that succeeds forgets it: the item holds the new token. The note
// follows the order of the calls: only the end of the latest deletion, or of a save made after
// it, changes it, and a read made after such a save reads what the save left. The user defaults
// are used on the main thread only, never by the worker.
class AsyncTokenStore final
{
public:
    // `userDefaults` outlives this store.
    AsyncTokenStore(
        std::shared_ptr<AuthTokenStoring> store, PreferenceDatabase &userDefaults, QString service);
    // Waits for the calls in flight, and notes how their deletions ended: the quit before it has
    // ended the keyring's waits. The store is not asked to end them here, since what it waits on
    // may have gone with the application.
    ~AsyncTokenStore();
    AsyncTokenStore(const AsyncTokenStore &) = delete;
    AsyncTokenStore &operator=(const AsyncTokenStore &) = delete;

    QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> readAuthToken();
    QCoro::Task<std::optional<KeychainStoreError>> saveAuthToken(QString token);
    QCoro::Task<std::optional<KeychainStoreError>> deleteAuthToken();

private:
    // Queues `work`, counted while in flight; `ended` learns its value on the main thread, while
    // this store exists and before the caller does.
    template<typename T>
    QCoro::Task<T> run(std::function<T()> work, std::function<void(const T &)> ended = {});
    // A read while a deletion is noted: the deletion, and no token.
    QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> readAfterDeletion();
    void callEnded();
    void stopWaiting();

    // The deletion still to be done, as the user defaults keep it.
    class PendingDeletion
    {
    public:
        PendingDeletion(PreferenceDatabase &userDefaults, QString service);
        bool isNoted() const;
        void note() const;
        // Done, or replaced by a new token.
        void forget();
        // Refused by the keyring outside a quit: the token stays in use, unless an earlier run
        // left it to be deleted.
        void refused();

    private:
        PreferenceDatabase *userDefaults;
        QString service;
        bool leftByEarlierRun;
    };

    std::shared_ptr<AuthTokenStoring> store;
    PendingDeletion pendingDeletion;
    // Each save and deletion takes the next number, in the order they are made.
    quint64 changesMade = 0;
    // The latest deletion made, and the latest save made and not known to have failed; 0 for
    // none.
    quint64 latestDeletion = 0;
    quint64 latestSave = 0;
    // Set once the keyring's waits were ended; read by the worker.
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    int callsInFlight = 0;
    // Exists while calls are in flight: a quit's lingering work.
    QPointer<QObject> inFlight;
    // Learns of each call's end on the main thread.
    QObject callEnds;
    // One thread, so calls keep their order. Destroyed first: it waits for the calls still
    // queued, which fail at once once the waits were ended.
    QThreadPool worker;
};

} // namespace Quillo
