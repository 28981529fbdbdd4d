#include "Platform/Linux/AtspiAccessibilityPermission.h"

#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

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

} // namespace
