#include "Platform/Linux/AtspiAccessibilityPermission.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PrivateMessageBus.h"
#include "Fakes/RunTask.h"

#include <QProcess>

#include <chrono>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

bool setAtspiEnabled(bool enabled)
{
    return QProcess::execute(u"dbus-send"_s,
               {u"--session"_s, u"--print-reply"_s, u"--dest=org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                   u"org.freedesktop.DBus.Properties.Set"_s, u"string:org.a11y.Status"_s,
                   u"string:IsEnabled"_s,
                   enabled ? u"variant:boolean:true"_s : u"variant:boolean:false"_s})
        == 0;
}

// The session's other tests need AT-SPI on, whatever this one leaves behind.
struct AtspiEnabledAfterwards
{
    ~AtspiEnabledAfterwards() { setAtspiEnabled(true); }
};

TEST(AtspiAccessibilityPermissionDesktopTest, FollowsTheAtspiStatusAndRequestingEnablesIt)
{
    const AtspiEnabledAfterwards restore;
    AtspiAccessibilityPermission permission;
    EXPECT_TRUE(processEventsUntil([&] { return permission.isGranted(); }));

    ASSERT_TRUE(setAtspiEnabled(false));
    EXPECT_TRUE(processEventsUntil([&] { return !permission.isGranted(); }));

    permission.request();
    EXPECT_TRUE(processEventsUntil([&] { return permission.isGranted(); }));
}

TEST(AtspiAccessibilityPermissionDesktopTest, WithoutAUsableDisplayItIsNeverGranted)
{
    const QByteArray displays[] = {QByteArray(), QByteArray(":4242")};
    for (const QByteArray &display : displays) {
        SCOPED_TRACE(display.isEmpty() ? "no display" : "a display nobody serves");
        AtspiAccessibilityPermission permission(display);
        // The display is judged once, so this holds whatever AT-SPI says.
        EXPECT_FALSE(permission.isGranted());
        permission.request();
        EXPECT_FALSE(permission.isGranted());
    }
}

// Construction sends the first reading and returns; what the bus answers later, or its silence
// past the bound, decides the permission, and the first answer's waiters go on then.
TEST(AtspiAccessibilityPermissionDesktopTest, TheFirstReadingIsTakenFromTheLaterAnswer)
{
    const struct Case
    {
        const char *name;
        PropertyStandIn::Answer released;
        QVariant value;
        bool granted;
    } cases[] = {
        {"enabled", PropertyStandIn::Answer::value, true, true},
        {"disabled", PropertyStandIn::Answer::value, false, false},
        {"an error", PropertyStandIn::Answer::error, {}, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        PrivateMessageBus bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s);
        ASSERT_TRUE(bus.isServing());
        AtspiAccessibilityPermission permission(qgetenv("DISPLAY"), bus.client());
        int changes = 0;
        QObject::connect(&permission, &AtspiAccessibilityPermission::changed, [&] { ++changes; });
        RunningTask<void> firstAnswer(permission.firstAnswer());
        ASSERT_TRUE(processEventsUntil([&] { return !bus.standIn.held.isEmpty(); }));
        processPendingEvents();
        EXPECT_FALSE(firstAnswer.isFinished());
        EXPECT_FALSE(permission.isGranted());
        EXPECT_EQ(changes, 0);

        bus.standIn.answer = test.released;
        bus.standIn.value = test.value;
        bus.releaseHeldCalls();
        firstAnswer.wait();
        EXPECT_EQ(permission.isGranted(), test.granted);
        EXPECT_EQ(changes, 1);
        // Later waiters go on at once.
        RunningTask<void> later(permission.firstAnswer());
        EXPECT_TRUE(later.isFinished());
    }
}

TEST(AtspiAccessibilityPermissionDesktopTest, ABusThatNeverAnswersCountsAsNotGrantedAfterTheBound)
{
    PrivateMessageBus bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s);
    ASSERT_TRUE(bus.isServing());
    AtspiAccessibilityPermission permission(qgetenv("DISPLAY"), bus.client(), 200ms);
    RunningTask<void> firstAnswer(permission.firstAnswer());
    firstAnswer.wait();
    EXPECT_FALSE(permission.isGranted());
    EXPECT_EQ(bus.standIn.held.size(), 1);
}

} // namespace
