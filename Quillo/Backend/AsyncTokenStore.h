#pragma once

#include "Backend/AuthTokenStoring.h"

#include <QCoroTask>
#include <QThreadPool>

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
class AsyncTokenStore final
{
public:
    explicit AsyncTokenStore(std::shared_ptr<AuthTokenStoring> store);

    QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> readAuthToken();
    QCoro::Task<std::optional<KeychainStoreError>> saveAuthToken(QString token);
    QCoro::Task<std::optional<KeychainStoreError>> deleteAuthToken();

private:
    std::shared_ptr<AuthTokenStoring> store;
    // One thread, so calls keep their order. Destroyed first: it waits for the calls still
    // queued, which may be held up by an unlock prompt.
    QThreadPool worker;
};

} // namespace Quillo
