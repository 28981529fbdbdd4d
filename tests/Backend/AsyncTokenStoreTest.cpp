#include "Backend/AsyncTokenStore.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAuthTokenStore.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Support/LingeringWork.h"
#include "Support/TaskHandle.h"

#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString service = u"app.quillo.mac.auth.tests"_s;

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
    InMemoryPreferenceDatabase preferences;
    AsyncTokenStore async(store, preferences, service);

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
    InMemoryPreferenceDatabase preferences;
    AsyncTokenStore async(store, preferences, service);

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
    InMemoryPreferenceDatabase preferences;
    AsyncTokenStore async(store, preferences, service);

    const auto read = runTask(async.readAuthToken());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), locked);
    EXPECT_EQ(runTask(async.saveAuthToken(u"t"_s)), locked);
    EXPECT_EQ(runTask(async.deleteAuthToken()), locked);
}

// A keyring that answers, fails, or hangs on every call (an unlock prompt nobody answers, a
// service that never replies) until its waits are ended, after which every call fails at once.
class KeyringStandIn final : public AuthTokenStoring
{
public:
    enum class Peer { answers, fails, hangs };

    explicit KeyringStandIn(Peer peer) : peer(peer) { }

    Result<std::optional<QString>, KeychainStoreError> readAuthToken() override
    {
        if (const auto failure = answer(u"read"_s))
            return *failure;
        return std::optional<QString>(u"stored"_s);
    }
    std::optional<KeychainStoreError> saveAuthToken(const QString &) override
    {
        return answer(u"save"_s);
    }
    std::optional<KeychainStoreError> deleteAuthToken() override { return answer(u"delete"_s); }
    void stopWaiting() override
    {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        stoppedChanged.notify_all();
    }

    bool isWaiting() const
    {
        const std::lock_guard lock(mutex);
        return waiting;
    }
    std::vector<QString> calls() const
    {
        const std::lock_guard lock(mutex);
        return recorded;
    }
    // Whether a call still hung at the tests' hang limit, which nothing ended.
    bool hungForGood() const
    {
        const std::lock_guard lock(mutex);
        return hangLimitReached;
    }

private:
    std::optional<KeychainStoreError> answer(const QString &call)
    {
        std::unique_lock lock(mutex);
        recorded.push_back(call);
        if (peer == Peer::answers && !stopped)
            return std::nullopt;
        if (peer == Peer::hangs && !stopped) {
            waiting = true;
            hangLimitReached
                = !stoppedChanged.wait_for(lock, hangLimit, [this] { return stopped; });
            waiting = false;
        }
        return KeychainStoreError::unexpectedStatus(-25309);
    }

    const Peer peer;
    mutable std::mutex mutex;
    std::condition_variable stoppedChanged;
    std::vector<QString> recorded;
    bool stopped = false;
    bool waiting = false;
    bool hangLimitReached = false;
};

// A quit lets a sign-in's save still in flight end within the quit's limit for lingering work,
// and then ends the keyring's waits: the quit, and the store's end after it, return however the
// keyring behaves, and a save given up so is logged. Once the loop has ended (a quit that did not
// wait), the waits end at once.
TEST(AsyncTokenStoreTest, AQuitLetsTheCallsInFlightEndWithinItsLimitThenEndsTheKeyringsWaits)
{
    using Peer = KeyringStandIn::Peer;
    const struct
    {
        const char *name;
        Peer peer;
        bool quitWaits;
    } cases[] = {
        {"a keyring that answers", Peer::answers, true},
        {"a keyring that fails", Peer::fails, true},
        {"a keyring that never answers", Peer::hangs, true},
        {"a keyring that never answers, the loop ended", Peer::hangs, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink logSink(log);
        const auto keyring = std::make_shared<KeyringStandIn>(c.peer);
        InMemoryPreferenceDatabase preferences;
        auto async = std::make_unique<AsyncTokenStore>(keyring, preferences, service);
        ManualClock clock;

        // A sign-in's save, and a read behind it; neither is awaited.
        async->saveAuthToken(u"token"_s);
        async->readAuthToken();
        if (c.peer == Peer::hangs)
            ASSERT_TRUE(processEventsUntil([&] { return keyring->isWaiting(); }));
        if (c.quitWaits) {
            bool quit = false;
            LingeringWork::shared().whenDone(clock, 1s, [&quit] { quit = true; });
            if (c.peer == Peer::hangs) {
                processPendingEvents();
                clock.advance(999ms);
                processPendingEvents();
                EXPECT_FALSE(quit) << "the save is given the quit's whole limit";
                clock.advance(1ms);
                processPendingEvents();
                EXPECT_TRUE(quit);
            } else {
                EXPECT_TRUE(processEventsUntil([&quit] { return quit; }));
            }
        } else {
            // What the loop's end does to lingering work.
            LingeringWork::shared().endAll();
        }
        async.reset();
        processPendingEvents();

        EXPECT_FALSE(keyring->hungForGood());
        EXPECT_EQ(keyring->calls(), (std::vector {u"save"_s, u"read"_s}));
        QStringList abandoned;
        for (const auto &entry : log->entries()) {
            if (entry.line.startsWith(u"keychain_change_abandoned"_s))
                abandoned.append(entry.line);
        }
        EXPECT_EQ(abandoned,
            c.peer == Peer::hangs ? QStringList {u"keychain_change_abandoned operation=save"_s}
                                  : QStringList {});
        EXPECT_TRUE(LingeringWork::shared().isEmpty());
    }
}

// A sign-out's deletion that a quit gives up (the keyring never answers) leaves the token in the
// keyring: the next launch finds no token to sign in with and deletes it. A deletion the keyring
// refused before the quit was reported, and the account stayed signed in: the next launch finds
// the token.
TEST(AsyncTokenStoreTest, ADeletionAQuitGaveUpIsDoneAtTheNextLaunch)
{
    using Peer = KeyringStandIn::Peer;
    const struct
    {
        const char *name;
        Peer peer;
        std::optional<QString> tokenAtTheNextLaunch;
        std::optional<QString> tokenRead;
        int launchDeletes;
    } cases[] = {
        {"a keyring that never answers", Peer::hangs, u"stored"_s, std::nullopt, 1},
        {"a keyring that fails", Peer::fails, u"stored"_s, u"stored"_s, 0},
        {"a keyring that answers", Peer::answers, std::nullopt, std::nullopt, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryPreferenceDatabase preferences;
        {
            const auto keyring = std::make_shared<KeyringStandIn>(c.peer);
            AsyncTokenStore async(keyring, preferences, service);
            ManualClock clock;
            // The sign-out's deletion; the quit ends the sign-out's wait for it.
            async.deleteAuthToken();
            if (c.peer == Peer::hangs)
                ASSERT_TRUE(processEventsUntil([&] { return keyring->isWaiting(); }));
            bool quit = false;
            LingeringWork::shared().whenDone(clock, 1s, [&quit] { quit = true; });
            if (c.peer == Peer::hangs) {
                processPendingEvents();
                clock.advance(1s);
            }
            ASSERT_TRUE(processEventsUntil([&quit] { return quit; }));
            EXPECT_FALSE(keyring->hungForGood());
            EXPECT_EQ(keyring->calls(), std::vector {u"delete"_s});
        }

        // The next launch, with a keyring that answers and holds what the deletion left.
        const auto keyring = std::make_shared<FakeAuthTokenStore>();
        keyring->token = c.tokenAtTheNextLaunch;
        AsyncTokenStore async(keyring, preferences, service);
        const auto read = runTask(async.readAuthToken());

        ASSERT_TRUE(read);
        EXPECT_TRUE(read.value() == c.tokenRead);
        EXPECT_EQ(keyring->deletes, c.launchDeletes);
        EXPECT_TRUE(keyring->token == c.tokenRead);
        EXPECT_FALSE(preferences.object(PreferenceKey::authTokenDeletionPending));
    }
}

// A deletion left to a launch lasts while the keyring refuses it: every read finds no token, and
// a deletion refused meanwhile leaves it to be done. A save replaces the token it was to delete. A
// deletion left for another keyring item changes nothing here.
TEST(AsyncTokenStoreTest, ADeletionLeftToALaunchLastsUntilItIsDoneOrATokenIsSaved)
{
    const auto locked = KeychainStoreError::unexpectedStatus(-25308);
    const auto keyring = std::make_shared<FakeAuthTokenStore>();
    keyring->token = u"stored"_s;
    InMemoryPreferenceDatabase preferences;
    preferences.seed(PreferenceKey::authTokenDeletionPending.toString(), u"app.quillo.mac.auth.other"_s);
    {
        AsyncTokenStore async(keyring, preferences, service);
        const auto read = runTask(async.readAuthToken());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read.value() == u"stored"_s);
        EXPECT_EQ(keyring->deletes, 0);
        EXPECT_TRUE(preferences.string(PreferenceKey::authTokenDeletionPending)
            == u"app.quillo.mac.auth.other"_s);
    }

    preferences.seed(PreferenceKey::authTokenDeletionPending.toString(), service);
    keyring->deleteFailure = locked;
    AsyncTokenStore async(keyring, preferences, service);
    for (int launchRead = 0; launchRead < 2; ++launchRead) {
        const auto read = runTask(async.readAuthToken());
        ASSERT_TRUE(read);
        EXPECT_FALSE(read.value());
    }
    EXPECT_EQ(runTask(async.deleteAuthToken()), locked);
    const auto afterRefusal = runTask(async.readAuthToken());
    ASSERT_TRUE(afterRefusal);
    EXPECT_FALSE(afterRefusal.value());
    EXPECT_EQ(keyring->deletes, 4);
    EXPECT_TRUE(keyring->token == u"stored"_s);

    EXPECT_EQ(runTask(async.saveAuthToken(u"new"_s)), std::nullopt);
    const auto afterSave = runTask(async.readAuthToken());
    ASSERT_TRUE(afterSave);
    EXPECT_TRUE(afterSave.value() == u"new"_s);
    EXPECT_FALSE(preferences.object(PreferenceKey::authTokenDeletionPending));
}

// A launch whose keyring never answers the deletion left to it is not held by it: the quit ends
// the wait within its limit, the read finds no token, and the deletion stays to be done.
TEST(AsyncTokenStoreTest, ADeletionLeftToALaunchThatTheKeyringNeverAnswersEndsWithTheQuit)
{
    InMemoryPreferenceDatabase preferences;
    preferences.seed(PreferenceKey::authTokenDeletionPending.toString(), service);
    const auto keyring = std::make_shared<KeyringStandIn>(KeyringStandIn::Peer::hangs);
    {
        AsyncTokenStore async(keyring, preferences, service);
        ManualClock clock;
        std::optional<Result<std::optional<QString>, KeychainStoreError>> read;
        const TaskHandle reading = TaskHandle::start([&](std::stop_token) -> QCoro::Task<> {
            read = co_await async.readAuthToken();
        });
        ASSERT_TRUE(processEventsUntil([&] { return keyring->isWaiting(); }));
        bool quit = false;
        LingeringWork::shared().whenDone(clock, 1s, [&quit] { quit = true; });
        processPendingEvents();
        clock.advance(1s);
        ASSERT_TRUE(processEventsUntil([&] { return quit && read; }));
        ASSERT_TRUE(*read);
        EXPECT_FALSE(read->value());
    }
    EXPECT_FALSE(keyring->hungForGood());
    EXPECT_EQ(keyring->calls(), std::vector {u"delete"_s});
    EXPECT_TRUE(preferences.string(PreferenceKey::authTokenDeletionPending) == service);
}

} // namespace

// The note of a deletion follows the order of the calls, whenever their ends are learnt: a read
// made after a deletion and a save finds the saved token, and a deletion made after a save stays
// noted once the save has succeeded, so that when a quit gives the deletion up the next launch
// finds no token.
TEST(AsyncTokenStoreTest, TheNoteOfADeletionFollowsTheOrderOfTheCalls)
{
    {
        SCOPED_TRACE("a deletion, then a save, then a read");
        const auto keyring = std::make_shared<FakeAuthTokenStore>();
        keyring->token = u"old"_s;
        InMemoryPreferenceDatabase preferences;
        AsyncTokenStore async(keyring, preferences, service);
        async.deleteAuthToken();
        async.saveAuthToken(u"new"_s);
        const auto read = runTask(async.readAuthToken());
        ASSERT_TRUE(read);
        EXPECT_TRUE(read.value() == u"new"_s);
        EXPECT_TRUE(keyring->token == u"new"_s);
        EXPECT_FALSE(preferences.object(PreferenceKey::authTokenDeletionPending));
    }

    SCOPED_TRACE("a save, then a deletion a quit gives up");
    InMemoryPreferenceDatabase preferences;
    {
        const auto keyring = std::make_shared<FakeAuthTokenStore>();
        keyring->deletesHang = true;
        AsyncTokenStore async(keyring, preferences, service);
        ManualClock clock;
        auto saving = async.saveAuthToken(u"new"_s);
        async.deleteAuthToken();
        EXPECT_EQ(runTask(std::move(saving)), std::nullopt);
        ASSERT_TRUE(processEventsUntil([&] { return keyring->deleteWaiting.load(); }));
        bool quit = false;
        LingeringWork::shared().whenDone(clock, 1s, [&quit] { quit = true; });
        processPendingEvents();
        clock.advance(1s);
        ASSERT_TRUE(processEventsUntil([&quit] { return quit; }));
    }
    const auto keyring = std::make_shared<FakeAuthTokenStore>();
    keyring->token = u"new"_s;
    AsyncTokenStore async(keyring, preferences, service);
    const auto read = runTask(async.readAuthToken());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read.value());
    EXPECT_EQ(keyring->token, std::nullopt);
}
