#include "Backend/AsyncTokenStore.h"

#include "Fakes/FakeAuthTokenStore.h"
#include "Fakes/RunTask.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The in-memory store, noting which thread ran each call and in what order.
class ThreadRecordingStore final : public AuthTokenStoring
{
public:
    Result<std::optional<QString>, KeychainStoreError> readAuthToken() override
    {
        note(u"read"_s);
        return inner.readAuthToken();
    }
    std::optional<KeychainStoreError> saveAuthToken(const QString &token) override
    {
        note(u"save"_s);
        return inner.saveAuthToken(token);
    }
    std::optional<KeychainStoreError> deleteAuthToken() override
    {
        note(u"delete"_s);
        return inner.deleteAuthToken();
    }

    std::vector<QString> calls() const
    {
        const std::lock_guard lock(mutex);
        return recorded;
    }
    std::vector<QThread *> threads() const
    {
        const std::lock_guard lock(mutex);
        return callThreads;
    }

    FakeAuthTokenStore inner;

private:
    void note(const QString &call)
    {
        const std::lock_guard lock(mutex);
        recorded.push_back(call);
        callThreads.push_back(QThread::currentThread());
    }

    mutable std::mutex mutex;
    std::vector<QString> recorded;
    std::vector<QThread *> callThreads;
};

TEST(AsyncTokenStoreTest, CallsRunOffTheCallersThreadAndResumeOnIt)
{
    const auto store = std::make_shared<ThreadRecordingStore>();
    store->inner.token = u"stored"_s;
    AsyncTokenStore async(store);

    const auto read
        = runTask([&]() -> QCoro::Task<Result<std::optional<QString>, KeychainStoreError>> {
              auto result = co_await async.readAuthToken();
              EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
              co_return result;
          }());

    ASSERT_TRUE(read);
    EXPECT_TRUE(read.value() == u"stored"_s);
    ASSERT_EQ(store->threads().size(), 1U);
    EXPECT_NE(store->threads().front(), QThread::currentThread());
}

TEST(AsyncTokenStoreTest, CallsKeepTheirOrderEvenWhenNotAwaited)
{
    const auto store = std::make_shared<ThreadRecordingStore>();
    store->inner.token = u"old"_s;
    AsyncTokenStore async(store);

    // Dropped unawaited, as a fire-and-forget deletion is; the save made after it still lands last.
    async.deleteAuthToken();
    EXPECT_EQ(runTask(async.saveAuthToken(u"new"_s)), std::nullopt);
    const auto read = runTask(async.readAuthToken());

    EXPECT_EQ(store->calls(), (std::vector {u"delete"_s, u"save"_s, u"read"_s}));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.value() == u"new"_s);
}

TEST(AsyncTokenStoreTest, ErrorsOfTheStoreComeBackUnchanged)
{
    const auto store = std::make_shared<FakeAuthTokenStore>();
    const auto locked = KeychainStoreError::unexpectedStatus(-25308);
    store->failure = locked;
    AsyncTokenStore async(store);

    const auto read = runTask(async.readAuthToken());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), locked);
    EXPECT_EQ(runTask(async.saveAuthToken(u"t"_s)), locked);
    EXPECT_EQ(runTask(async.deleteAuthToken()), locked);
}

} // namespace
