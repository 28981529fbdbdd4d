#pragma once

#include "Backend/AuthTokenStoring.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Quillo {

// The account token in memory. `failure` makes every operation fail with that error; the
// per-operation switches make only that kind fail. Operations may run on a worker thread: set
// and read the fields only while none is in flight. hold() makes reads wait, as on a keyring
// whose unlock prompt is open, until release() or, at the latest, 10 s. `deletesHang` makes a
// deletion wait as on a keyring that never answers, until its waits are ended (stopWaiting()) or,
// at the latest, 10 s, and then fail.
class FakeAuthTokenStore final : public AuthTokenStoring
{
public:
    Result<std::optional<QString>, KeychainStoreError> readAuthToken() override
    {
        {
            std::unique_lock lock(holdMutex);
            holdReleased.wait_for(lock, std::chrono::seconds(10), [this] { return !held; });
        }
        ++reads;
        if (failure)
            return *failure;
        if (readFailure)
            return *readFailure;
        return token;
    }
    std::optional<KeychainStoreError> saveAuthToken(const QString &next) override
    {
        if (failure)
            return failure;
        if (saveFailure)
            return saveFailure;
        token = next;
        return std::nullopt;
    }
    std::optional<KeychainStoreError> deleteAuthToken() override
    {
        if (deletesHang) {
            std::unique_lock lock(holdMutex);
            deleteWaiting = true;
            holdReleased.wait_for(lock, std::chrono::seconds(10), [this] { return waitsEnded; });
            deleteWaiting = false;
            ++deletes;
            return KeychainStoreError::unexpectedStatus(-25309);
        }
        const std::optional<KeychainStoreError> outcome = failure ? failure : deleteFailure;
        if (!outcome)
            token.reset();
        // Counted last: a test that sees the count also sees the deletion.
        ++deletes;
        return outcome;
    }

    void stopWaiting() override
    {
        {
            const std::lock_guard lock(holdMutex);
            waitsEnded = true;
        }
        holdReleased.notify_all();
    }

    void hold()
    {
        const std::lock_guard lock(holdMutex);
        held = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(holdMutex);
            held = false;
        }
        holdReleased.notify_all();
    }

    std::optional<QString> token;
    std::optional<KeychainStoreError> failure;
    std::optional<KeychainStoreError> readFailure;
    std::optional<KeychainStoreError> saveFailure;
    std::optional<KeychainStoreError> deleteFailure;
    bool deletesHang = false;
    int reads = 0;
    std::atomic<int> deletes = 0;
    // A deletion is waiting, as it does only while `deletesHang`.
    std::atomic<bool> deleteWaiting = false;

private:
    std::mutex holdMutex;
    std::condition_variable holdReleased;
    bool held = false;
    bool waitsEnded = false;
};

} // namespace Quillo
