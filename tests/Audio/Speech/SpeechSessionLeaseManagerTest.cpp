#include "Audio/Speech/SpeechSessionLeaseManager.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeSpeechSessionAuthorizer.h"
#include "Fakes/ManualClock.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Outcome = SpeechSessionLeaseManager::LeaseResult;
using E = QuilloCloudError;

// The key of a returned lease; the keys of these tests are made up, never secrets.
QString keyOf(const Outcome &outcome)
{
    return outcome ? outcome.value().apiKey : QString();
}

class SpeechSessionLeaseManagerTest : public testing::Test
{
protected:
    // Lets the tasks of destroyed managers see that they are gone and end.
    ~SpeechSessionLeaseManagerTest() override
    {
        manager.reset();
        processPendingEvents();
    }

    SpeechSessionLease lease(const QString &key, std::chrono::milliseconds lifetime = 1h) const
    {
        return {key, clock.now().addMSecs(lifetime.count()), 1800};
    }

    std::size_t requestCount() const { return authorizer->requests.size(); }

    void answer(Result<SpeechSessionLease, QuilloCloudError> reply)
    {
        ASSERT_TRUE(processEventsUntil([&] { return authorizer->reply.isWaiting(); }));
        authorizer->reply.resolve(std::move(reply));
        processPendingEvents();
    }

    Outcome consume() { return runTask(manager->consumeLease({})); }

    // Advances the clock to just before `delay` has passed, checks that no request was made, then
    // to `delay` and checks that exactly one was.
    void expectNextRequestAfter(std::chrono::milliseconds delay)
    {
        const std::size_t before = requestCount();
        clock.advance(delay - 1ms);
        processPendingEvents();
        EXPECT_EQ(requestCount(), before);
        clock.advance(1ms);
        processPendingEvents();
        EXPECT_EQ(requestCount(), before + 1);
    }

    ManualClock clock;
    const std::shared_ptr<FakeSpeechSessionAuthorizer> authorizer
        = std::make_shared<FakeSpeechSessionAuthorizer>();
    std::unique_ptr<SpeechSessionLeaseManager> manager
        = std::make_unique<SpeechSessionLeaseManager>(authorizer, clock);
    int unauthorizedCalls = 0;
};

TEST_F(SpeechSessionLeaseManagerTest, RetryDelaysGrowAndCapAtOneMinute)
{
    const std::pair<int, std::chrono::seconds> cases[]
        = {{0, 0s}, {1, 5s}, {2, 15s}, {3, 30s}, {4, 60s}, {5, 60s}, {50, 60s}};
    for (const auto &[attempt, delay] : cases) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(SpeechSessionLeaseManager::retryDelay(attempt), delay);
    }
}

TEST_F(SpeechSessionLeaseManagerTest, UsableLeasesHaveAKeyTheFullDurationAndMoreThanTheMarginLeft)
{
    struct Case
    {
        const char *name;
        SpeechSessionLease lease;
        bool usable;
    };
    SpeechSessionLease longer = lease(u"k"_s);
    longer.maxSessionDurationSeconds = 3600;
    const Case cases[] = {
        {"an hour left", lease(u"k"_s), true},
        {"just over the margin", lease(u"k"_s, 15001ms), true},
        {"exactly the margin", lease(u"k"_s, 15s), false},
        {"expired", lease(u"k"_s, -1s), false},
        {"empty key", lease(u""_s), false},
        {"other duration", longer, false},
        {"no expiry", {u"k"_s, QDateTime(), 1800}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->isUsable(c.lease), c.usable);
    }
}

TEST_F(SpeechSessionLeaseManagerTest, FirstDictationSharesOneRequestThenExactlyOneRefetch)
{
    manager->updateAuthToken(u"token-a"_s);
    RunningTask<Outcome> first(manager->consumeLease({}));
    processPendingEvents();
    // The background fetch scheduled by the token and the dictation wait for the same request.
    ASSERT_EQ(requestCount(), 1u);
    EXPECT_TRUE(authorizer->requests[0].sessionToken == u"token-a"_s);
    answer(lease(u"key-1"_s));
    EXPECT_EQ(keyOf(first.wait()), u"key-1"_s);

    // Right after the lease was taken the next one is fetched, once.
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_NE(authorizer->requests[1].requestID, authorizer->requests[0].requestID);
    answer(lease(u"key-2"_s));
    EXPECT_EQ(requestCount(), 2u);

    // The next dictation is served from the cache; then the following lease is fetched.
    EXPECT_EQ(keyOf(consume()), u"key-2"_s);
    EXPECT_EQ(requestCount(), 2u);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 3u);
}

TEST_F(SpeechSessionLeaseManagerTest, SameTokenAgainKeepsTheLeaseAndTheRunningRequest)
{
    manager->updateAuthToken(u"token-a"_s);
    processPendingEvents();
    ASSERT_EQ(requestCount(), 1u);
    manager->updateAuthToken(u"token-a"_s);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(authorizer->cancelled, 0);

    answer(lease(u"key-1"_s));
    manager->updateAuthToken(u"token-a"_s);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(keyOf(consume()), u"key-1"_s);
}

TEST_F(SpeechSessionLeaseManagerTest, LeaseIsRefreshedWhenItStopsBeingUsable)
{
    manager->updateAuthToken(u"token-a"_s);
    answer(lease(u"key-1"_s, 1h));
    ASSERT_EQ(requestCount(), 1u);

    // 15 s before its expiry the lease is dropped and a new one fetched.
    expectNextRequestAfter(1h - 15s);
    RunningTask<Outcome> dictation(manager->consumeLease({}));
    processPendingEvents();
    EXPECT_FALSE(dictation.isFinished());
    answer(lease(u"key-2"_s));
    EXPECT_EQ(keyOf(dictation.wait()), u"key-2"_s);
    EXPECT_EQ(requestCount(), 3u); // the dictation joined the refresh's request
}

TEST_F(SpeechSessionLeaseManagerTest, FailedBackgroundFetchesBackOff)
{
    manager->updateAuthToken(u"token-a"_s);
    for (int i = 0; i < 6; ++i)
        authorizer->scriptedReplies.push_back(i % 2 ? E::unavailable : E::timedOut);
    // A lease that is not usable counts as a failure too.
    authorizer->scriptedReplies.push_back(lease(u"short-lived"_s, 10s));
    processPendingEvents();
    EXPECT_EQ(requestCount(), 1u);
    for (const auto delay : {5s, 15s, 30s, 60s, 60s, 60s})
        expectNextRequestAfter(delay);

    // After the back-off a good lease ends the retries.
    authorizer->scriptedReplies.push_back(lease(u"key-1"_s));
    expectNextRequestAfter(60s);
    clock.advance(10min);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 8u);
    EXPECT_EQ(keyOf(consume()), u"key-1"_s);
}

TEST_F(SpeechSessionLeaseManagerTest, RefusalsInTheBackgroundEndTheToken)
{
    struct Case
    {
        const char *name;
        QuilloCloudError error;
        int unauthorizedCalls;
    };
    const Case cases[] = {
        {"unauthorized", E::unauthorized, 1},
        {"forbidden", E::forbidden, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpeechSessionLeaseManager subject(authorizer, clock);
        int calls = 0;
        QObject::connect(
            &subject, &SpeechSessionLeaseManaging::unauthorized, &subject, [&] { ++calls; });
        authorizer->requests.clear();
        authorizer->scriptedReplies = {c.error};

        // No dictation is running: the background fetch alone meets the refusal.
        subject.updateAuthToken(u"token-a"_s);
        processPendingEvents();
        EXPECT_EQ(calls, c.unauthorizedCalls);
        clock.advance(10min);
        processPendingEvents();
        EXPECT_EQ(requestCount(), 1u);
        // The token is gone: the next dictation is refused without a request.
        EXPECT_EQ(
            failure(runTask(subject.consumeLease({}))), Failure<QuilloCloudError>(E::unauthorized));
        EXPECT_EQ(requestCount(), 1u);
    }
}

TEST_F(SpeechSessionLeaseManagerTest, DictationGetsTheFetchErrorOrInvalidResponse)
{
    struct Case
    {
        const char *name;
        Result<SpeechSessionLease, QuilloCloudError> reply;
        QuilloCloudError error;
    };
    const Case cases[] = {
        {"forbidden", E::forbidden, E::forbidden},
        {"rate limited", E::rateLimited, E::rateLimited},
        {"timed out", E::timedOut, E::timedOut},
        {"unusable lease", lease(u"short-lived"_s, 15s), E::invalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpeechSessionLeaseManager subject(authorizer, clock);
        QObject::connect(&subject, &SpeechSessionLeaseManaging::unauthorized, &subject,
            [&] { ++unauthorizedCalls; });
        subject.updateAuthToken(u"token-a"_s);
        authorizer->scriptedReplies = {c.reply};
        EXPECT_EQ(failure(runTask(subject.consumeLease({}))), Failure<QuilloCloudError>(c.error));
    }
    EXPECT_EQ(unauthorizedCalls, 0);

    SpeechSessionLeaseManager withoutToken(authorizer, clock);
    authorizer->requests.clear();
    withoutToken.updateAuthToken(u""_s);
    EXPECT_EQ(failure(runTask(withoutToken.consumeLease({}))),
        Failure<QuilloCloudError>(E::unauthorized));
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(SpeechSessionLeaseManagerTest, AccountChangeDuringAFetchKeepsNothingOfTheOldAccount)
{
    manager->updateAuthToken(u"token-a"_s);
    RunningTask<Outcome> dictation(manager->consumeLease({}));
    processPendingEvents();
    ASSERT_EQ(requestCount(), 1u);

    manager->updateAuthToken(u"token-b"_s);
    EXPECT_EQ(failure(dictation.wait()), Failure<QuilloCloudError>(Cancellation {}));
    processPendingEvents();
    EXPECT_EQ(authorizer->cancelled, 1);
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_TRUE(authorizer->requests[1].sessionToken == u"token-b"_s);
    answer(lease(u"key-b"_s));
    EXPECT_EQ(keyOf(consume()), u"key-b"_s);

    // Sign-out: nothing cached, nothing fetched, dictations refused.
    processPendingEvents();
    manager->invalidate();
    processPendingEvents();
    EXPECT_EQ(authorizer->cancelled, 2);
    clock.advance(10min);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 3u);
    EXPECT_EQ(failure(consume()), Failure<QuilloCloudError>(E::unauthorized));
}

TEST_F(SpeechSessionLeaseManagerTest, ARenewedTokenOfTheSameAccountKeepsTheFetchAndTheLease)
{
    manager->updateAuthToken(u"token-a"_s);
    RunningTask<Outcome> dictation(manager->consumeLease({}));
    processPendingEvents();
    ASSERT_EQ(requestCount(), 1u);

    manager->renewAuthToken(u"token-a"_s, u"token-a2"_s);
    answer(lease(u"key-1"_s));
    EXPECT_EQ(keyOf(dictation.wait()), u"key-1"_s);
    EXPECT_EQ(authorizer->cancelled, 0);
    // The next lease is fetched with the renewed token and kept across a further renewal.
    ASSERT_EQ(requestCount(), 2u);
    EXPECT_TRUE(authorizer->requests[1].sessionToken == u"token-a2"_s);
    answer(lease(u"key-2"_s));
    manager->renewAuthToken(u"token-a2"_s, u"token-a3"_s);
    processPendingEvents();
    EXPECT_EQ(keyOf(consume()), u"key-2"_s);
    EXPECT_EQ(requestCount(), 2u);

    // A renewal of a token no longer held is another account's: nothing of the old one is kept,
    // and nothing is fetched until a dictation hands the new token over.
    processPendingEvents();
    ASSERT_EQ(requestCount(), 3u);
    manager->renewAuthToken(u"token-a"_s, u"token-b"_s);
    processPendingEvents();
    EXPECT_EQ(authorizer->cancelled, 1);
    clock.advance(10min);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 3u);
    EXPECT_EQ(failure(consume()), Failure<QuilloCloudError>(QuilloCloudError::unauthorized));
}

TEST_F(SpeechSessionLeaseManagerTest, CancelledDictationLeavesTheLeaseForTheNextOne)
{
    manager->updateAuthToken(u"token-a"_s);
    std::stop_source stop;
    RunningTask<Outcome> dictation(manager->consumeLease(stop.get_token()));
    processPendingEvents();
    stop.request_stop();
    EXPECT_EQ(failure(dictation.wait()), Failure<QuilloCloudError>(Cancellation {}));

    // The request runs on for the background, which keeps its lease.
    EXPECT_EQ(authorizer->cancelled, 0);
    answer(lease(u"key-1"_s));
    EXPECT_EQ(keyOf(consume()), u"key-1"_s);
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(SpeechSessionLeaseManagerTest, KeyHandedOutIsNeverCachedAndNotAskedForInATightLoop)
{
    manager->updateAuthToken(u"token-a"_s);
    authorizer->scriptedReplies = {lease(u"key-1"_s)};
    processPendingEvents();
    ASSERT_EQ(keyOf(consume()), u"key-1"_s);

    // The backend keeps answering with the key just handed out: asked again at once the first
    // time, then only after the retry delays.
    authorizer->scriptedReplies
        = {lease(u"key-1"_s), lease(u"key-1"_s), lease(u"key-1"_s), lease(u"key-2"_s)};
    processPendingEvents();
    EXPECT_EQ(requestCount(), 3u);
    expectNextRequestAfter(5s);
    expectNextRequestAfter(15s);
    clock.advance(10min);
    processPendingEvents();
    EXPECT_EQ(requestCount(), 5u);
    EXPECT_EQ(keyOf(consume()), u"key-2"_s);
}

} // namespace
