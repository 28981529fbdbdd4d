#pragma once

#include "Backend/AuthTokenStoring.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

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
class AsyncTokenStore final
{
public:
    explicit AsyncTokenStore(std::shared_ptr<AuthTokenStoring> store);
    // Waits for the calls in flight: the quit before it has ended the keyring's waits. The store
    // is not asked to end them here, since what it waits on may have gone with the application.
    ~AsyncTokenStore();
    AsyncTokenStore(const AsyncTokenStore &) = delete;
    AsyncTokenStore &operator=(const AsyncTokenStore &) = delete;

    QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> readAuthToken();
    QCoro::Task<std::optional<KeychainStoreError>> saveAuthToken(QString token);
    QCoro::Task<std::optional<KeychainStoreError>> deleteAuthToken();

private:
    // Queues `work`, counted while in flight.
    template<typename T>
    QCoro::Task<T> run(std::function<T()> work);
    void callEnded();
    void stopWaiting();

    std::shared_ptr<AuthTokenStoring> store;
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
