/*
 * Checks that requests to refresh are gathered into one call on the next turn of the event loop,
 * that a direct refresh cancels a waiting one, and that nothing runs after the owner is destroyed.
 */
#include "Views/PageBlocks/NextTurnRefresh.h"

#include "Fakes/EventLoop.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;

namespace {

// A page whose refresh counts how often it ran and tells its scheduler, as a view's does.
struct CountingPage
{
    QObject owner;
    int refreshes = 0;
    // Declared after owner, which it takes by reference: members are built in this order and
    // destroyed in reverse.
    NextTurnRefresh next {owner, [this] { refresh(); }};

    void refresh()
    {
        next.refreshed();
        ++refreshes;
    }
};

TEST(NextTurnRefreshTest, ManyChangesInOneTurnRefreshOnceOnTheNext)
{
    CountingPage page;
    for (int change = 0; change < 6; ++change)
        page.next.schedule();
    EXPECT_EQ(page.refreshes, 0);
    processPendingEvents();
    EXPECT_EQ(page.refreshes, 1);

    // A later turn's change is shown again.
    page.next.schedule();
    processPendingEvents();
    EXPECT_EQ(page.refreshes, 2);
}

TEST(NextTurnRefreshTest, ADirectRefreshMeanwhileDropsThePendingOneButNotALaterRequest)
{
    CountingPage page;
    page.next.schedule();
    page.refresh();
    processPendingEvents();
    EXPECT_EQ(page.refreshes, 1);

    // The first request is dropped by the direct refresh and the second one survives, so the count
    // goes from 1 to 2 directly and to 3 on the next turn.
    page.next.schedule();
    page.refresh();
    page.next.schedule();
    processPendingEvents();
    EXPECT_EQ(page.refreshes, 3);
}

TEST(NextTurnRefreshTest, NothingRunsOnceTheOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    int refreshes = 0;
    NextTurnRefresh next(*owner, [&refreshes] { ++refreshes; });
    next.schedule();
    owner.reset();
    processPendingEvents();
    EXPECT_EQ(refreshes, 0);
}

} // namespace
