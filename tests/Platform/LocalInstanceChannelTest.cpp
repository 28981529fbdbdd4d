/*
 * Checks how a later start of the program passes its launch request to the instance already
 * running, through a socket in a shared folder. A claim ends in one of four ways: listening for
 * the first start, forwarded when the request was taken, undelivered when a running instance could
 * not be given it, and unavailable when the folder cannot be used. The running channel answers
 * only while its thread's event loop runs, so the tests keep that loop going during a claim,
 * except where they want a stall.
 */
#include "Platform/Linux/LocalInstanceChannel.h"

#include "Fakes/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// Which file is at `path`: a file put there anew has another identity.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString &path)
{
    struct stat status
    { };
    // lstat looks at the entry itself and does not follow a link, so a link put in the socket's
    // place would show as a different file.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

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
        // The loop has to run before get() is called: blocking this thread first would leave the
        // later start without an answer.
        EXPECT_TRUE(processEventsUntil(
            [&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return claim.get();
    }

    // What `running` receives from now on.
    static std::shared_ptr<QList<LaunchRequest>> requestsOf(LocalInstanceChannel &running)
    {
        // The connection keeps its own share of the list, so the list stays valid for as long as
        // either the channel or the test uses it.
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

    // The order is certain because the first claim has finished before the second begins. The
    // empty request must arrive as well and not be dropped as having no content.
    EXPECT_EQ(*received, (QList<LaunchRequest> {callbackRequest, LaunchRequest {}}));
}

// A later start that cannot hand its request over ends; the running instance's socket stays
// its own, so the starts after it still reach that instance.
TEST_F(LocalInstanceChannelTest, ARequestThatIsNotTakenLeavesTheRunningInstanceAlone)
{
    // The repeated letter alone fills the permitted size, so the start of the URL is enough to
    // exceed it.
    const LaunchRequest tooLarge {{u"quillo://auth/callback?code="_s
        + QString(LocalInstanceChannel::maximumRequestBytes, u'c')}};
    struct Case
    {
        const char *name;
        LaunchRequest request;
        uid_t runningExpects;
        uid_t laterExpects;
        // The running instance's event loop does not run while the later start waits.
        bool runningStalls = false;
    };
    // Both ends really run as the same user. Expecting me + 1 on one side makes that side refuse
    // the other, without a second account.
    const Case cases[] = {
        {"a request too large to send", tooLarge, me, me},
        {"the running instance refuses the later start", callbackRequest, me + 1, me},
        {"the later start refuses the running instance", callbackRequest, me, me + 1},
        {"the running instance does not answer", callbackRequest, me, me, true},
    };
    for (const Case &c : cases) {
        LocalInstanceChannel running(folder.path(), c.runningExpects);
        ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
        const auto socket = fileIdentity(running.socketPath());
        ASSERT_TRUE(socket) << c.name;
        const auto received = requestsOf(running);

        // A direct call occupies the very thread whose event loop would serve the running channel,
        // and that produces the stall.
        const LocalInstanceChannel::Claim claim = c.runningStalls
            ? LocalInstanceChannel(folder.path(), c.laterExpects).claim(c.request)
            : claimFromAnotherStart(c.request, c.laterExpects);

        EXPECT_EQ(claim, LocalInstanceChannel::Claim::undelivered) << c.name;
        // The stalled case is left out, because its connection may still reach the running
        // instance once the loop runs again.
        if (!c.runningStalls) {
            EXPECT_TRUE(received->isEmpty()) << c.name;
        }
        // An unchanged identity shows that the later start has neither removed the socket nor put
        // its own in its place.
        EXPECT_EQ(fileIdentity(running.socketPath()), socket) << c.name;
        if (c.runningStalls) {
            // With the loop running again, the same instance must still take a request, so the
            // stall did it no lasting harm.
            EXPECT_EQ(
                claimFromAnotherStart(callbackRequest, me), LocalInstanceChannel::Claim::forwarded)
                << c.name;
        }
    }
}

TEST_F(LocalInstanceChannelTest, ASocketLeftByAnInstanceThatIsGoneIsTakenOver)
{
    LocalInstanceChannel running(folder.path(), me);
    QFile leftover(running.socketPath());
    // Nothing listens behind a plain file, so connecting to it fails, as it does for a socket
    // whose owner has ended. The claim must replace it and not report an undelivered request.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    EXPECT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    EXPECT_EQ(claimFromAnotherStart(callbackRequest, me), LocalInstanceChannel::Claim::forwarded);
}

TEST_F(LocalInstanceChannelTest, WithoutAUsableFolderTheProgramRunsOnItsOwn)
{
    LocalInstanceChannel channel(folder.path() + u"/missing"_s, me);
    // The result differs from undelivered: no socket can be placed in a missing folder, and there
    // is no running instance that the request failed to reach.
    EXPECT_EQ(channel.claim(callbackRequest), LocalInstanceChannel::Claim::unavailable);
}

} // namespace
