#include "Support/LingeringWork.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

// A quit waits for lingering work: at once when there is none, until the last one has gone, or
// until its limit, when what is left (a peer that never answers) is ended first.
TEST(LingeringWorkTest, TheWaitEndsWhenTheWorkHasGoneOrAtItsLimit)
{
    enum class Peer { none, answers, hangs };
    struct Case
    {
        const char *name;
        Peer peer;
        // Advanced before the work ends by itself (when its peer answers).
        std::chrono::nanoseconds answeredAfter;
        bool endedByTheLimit;
    };
    const Case cases[] = {
        {"no work", Peer::none, 0ms, false},
        {"work that ends at once", Peer::answers, 0ms, false},
        {"work that ends just before the limit", Peer::answers, 999ms, false},
        {"work whose peer never answers", Peer::hangs, 0ms, true},
    };
    ManualClock clock;
    LingeringWork &lingering = LingeringWork::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QObject> work;
        int ended = 0;
        if (c.peer != Peer::none) {
            work = new QObject;
            lingering.add(*work, [&work, &ended] {
                ++ended;
                work->deleteLater();
            });
        }
        int done = 0;
        lingering.whenDone(clock, 1s, [&done] { ++done; });
        // Never from inside the call.
        EXPECT_EQ(done, 0);
        processPendingEvents();
        EXPECT_EQ(done, c.peer == Peer::none ? 1 : 0);

        if (c.peer == Peer::answers) {
            clock.advance(c.answeredAfter);
            delete work;
            processPendingEvents();
        } else if (c.peer == Peer::hangs) {
            clock.advance(999ms);
            processPendingEvents();
            EXPECT_EQ(done, 0);
            clock.advance(1ms);
            processPendingEvents();
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(ended, c.endedByTheLimit ? 1 : 0);
        EXPECT_TRUE(work.isNull());
        EXPECT_TRUE(lingering.isEmpty());

        // Once answered, nothing more comes.
        clock.advance(10s);
        processPendingEvents();
        EXPECT_EQ(done, 1);
    }
}

TEST(LingeringWorkTest, EndingAllEndsEveryWorkOnce)
{
    LingeringWork &lingering = LingeringWork::shared();
    QPointer<QObject> first = new QObject;
    QPointer<QObject> second = new QObject;
    int ended = 0;
    // The first one's end takes the second one with it.
    lingering.add(*first, [&] {
        ++ended;
        delete second;
        delete first;
    });
    lingering.add(*second, [&] {
        ++ended;
        delete second;
    });
    lingering.endAll();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(lingering.isEmpty());
}

} // namespace
