#include "Platform/Linux/LocalInstanceChannel.h"

#include "Fakes/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

const LaunchRequest callbackRequest {{u"quillo://auth/callback?code=abc&state=xyz"_s}};

// The running instance lives on the test's thread; a later start claims from another thread,
// as a second process would, while the test's event loop serves it.
class LocalInstanceChannelTest : public testing::Test
{
protected:
    LocalInstanceChannel::Claim claimFromAnotherStart(const LaunchRequest &request, uid_t user)
    {
        auto claim = std::async(std::launch::async,
            [&] { return LocalInstanceChannel(folder.path(), user).claim(request); });
        EXPECT_TRUE(processEventsUntil(
            [&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return claim.get();
    }

    // What `running` receives from now on.
    static std::shared_ptr<QList<LaunchRequest>> requestsOf(LocalInstanceChannel &running)
    {
        auto requests = std::make_shared<QList<LaunchRequest>>();
        QObject::connect(&running, &LocalInstanceChannel::requestReceived,
            [requests](const LaunchRequest &request) { requests->append(request); });
        return requests;
    }

    QTemporaryDir folder;
    const uid_t me = ::geteuid();
};

TEST_F(LocalInstanceChannelTest, ALaterStartHandsItsRequestToTheRunningInstance)
{
    LocalInstanceChannel running(folder.path(), me);
    ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    const auto received = requestsOf(running);

    EXPECT_EQ(claimFromAnotherStart(callbackRequest, me), LocalInstanceChannel::Claim::forwarded);
    EXPECT_EQ(claimFromAnotherStart(LaunchRequest {}, me), LocalInstanceChannel::Claim::forwarded);

    EXPECT_EQ(*received, (QList<LaunchRequest> {callbackRequest, LaunchRequest {}}));
}

TEST_F(LocalInstanceChannelTest, APeerOfAnotherUserIsRefusedOnBothSides)
{
    struct Case
    {
        const char *name;
        uid_t runningExpects;
        uid_t laterExpects;
    };
    const Case cases[] = {
        {"the running instance refuses the later start", me + 1, me},
        {"the later start refuses the running instance", me, me + 1},
    };
    for (const Case &c : cases) {
        LocalInstanceChannel running(folder.path(), c.runningExpects);
        ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
        const auto received = requestsOf(running);

        // Nothing was handed over: the later start runs on its own.
        EXPECT_EQ(claimFromAnotherStart(callbackRequest, c.laterExpects),
            LocalInstanceChannel::Claim::listening)
            << c.name;
        EXPECT_TRUE(received->isEmpty()) << c.name;
    }
}

TEST_F(LocalInstanceChannelTest, ASocketLeftByAnInstanceThatIsGoneIsTakenOver)
{
    LocalInstanceChannel running(folder.path(), me);
    QFile leftover(running.socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    EXPECT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    EXPECT_EQ(claimFromAnotherStart(callbackRequest, me), LocalInstanceChannel::Claim::forwarded);
}

TEST_F(LocalInstanceChannelTest, WithoutAUsableFolderTheProgramRunsOnItsOwn)
{
    LocalInstanceChannel channel(folder.path() + u"/missing"_s, me);
    EXPECT_EQ(channel.claim(callbackRequest), LocalInstanceChannel::Claim::unavailable);
}

} // namespace
