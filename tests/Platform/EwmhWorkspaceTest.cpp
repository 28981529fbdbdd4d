/*
 * Checks that a process id yields the start time of its process while that process exists and
 * nothing afterwards, and that a workspace reports no frontmost application when its display name
 * is empty or cannot be reached.
 */
#include "Platform/Linux/EwmhWorkspace.h"

#include "Fakes/EventLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

TEST(EwmhWorkspaceTest, ALaunchDateIsWhenTheProcessStartedAndStaysTheSame)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QProcess sleeper;
    sleeper.start(u"sleep"_s, {u"infinity"_s});
    ASSERT_TRUE(sleeper.waitForStarted(hangLimitMsecs));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const qint64 processId = sleeper.processId();

    const auto launched = EwmhWorkspace::launchDate(processId);

    ASSERT_TRUE(launched);
    // The kernel counts the boot time in whole seconds.
    EXPECT_GE(*launched, before.addSecs(-1));
    EXPECT_LE(*launched, after.addSecs(1));
    EXPECT_EQ(EwmhWorkspace::launchDate(processId), launched);
    // The test program is an older process than the sleeper, so an answer that ignored the id
    // would show here as two equal dates.
    EXPECT_NE(EwmhWorkspace::launchDate(QCoreApplication::applicationPid()), launched);

    sleeper.kill();
    // A killed child keeps its process id until its parent has collected it. Without this wait the
    // id could still name a process below.
    ASSERT_TRUE(sleeper.waitForFinished(hangLimitMsecs));
    EXPECT_FALSE(EwmhWorkspace::launchDate(processId));
}

TEST(EwmhWorkspaceTest, WithoutADisplayNoApplicationIsInFront)
{
    for (const QByteArray &display : {QByteArray(), QByteArray(":4242")}) {
        SCOPED_TRACE(display.isEmpty() ? "no display" : "a display nobody serves");
        EwmhWorkspace workspace(display);
        EXPECT_FALSE(workspace.frontmostApplication());
    }
}

} // namespace
} // namespace Quillo
