#include "Platform/Linux/AtspiAccessibilityPermission.h"

#include "Fakes/AccessibilityGranted.h"
#include "Fakes/EventLoop.h"
#include "Fakes/PrivateMessageBus.h"
#include "Fakes/RunTask.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <signal.h>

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

// The desktop's own AT-SPI bus launcher on a message bus of the test's own (the session's is left
// alone), with IsEnabled on; the test stops and continues it: an owner that hangs without going
// away, as a busy desktop's does at login.
class PrivateAtspiLauncher
{
public:
    PrivateAtspiLauncher()
    {
        daemon.start(u"dbus-daemon"_s,
            {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
        if (!daemon.waitForReadyRead(hangLimitMsecs))
            return;
        const QString address = QString::fromUtf8(daemon.readLine().trimmed());
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, u"private-atspi-launcher"_s));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
        // Without a display it leaves the session's root window property alone, and its settings
        // stay in memory.
        environment.remove(u"DISPLAY"_s);
        environment.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
        launcher.setProcessEnvironment(environment);
        launcher.start(u"/usr/libexec/at-spi-bus-launcher"_s, QStringList());
        if (!launcher.waitForStarted(hangLimitMsecs))
            return;
        const bool owned = processEventsUntil([&] {
            return connection->interface()->isServiceRegistered(u"org.a11y.Bus"_s).value();
        });
        QDBusMessage set = QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        set << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
        running = owned
            && connection->call(set, QDBus::Block, hangLimitMsecs).type()
                == QDBusMessage::ReplyMessage;
    }

    ~PrivateAtspiLauncher()
    {
        if (launcher.state() != QProcess::NotRunning) {
            send(SIGCONT);
            launcher.kill();
            launcher.waitForFinished(hangLimitMsecs);
        }
        connection.reset();
        QDBusConnection::disconnectFromBus(u"private-atspi-launcher"_s);
        daemon.kill();
        daemon.waitForFinished(hangLimitMsecs);
    }

    PrivateAtspiLauncher(const PrivateAtspiLauncher &) = delete;
    PrivateAtspiLauncher &operator=(const PrivateAtspiLauncher &) = delete;

    bool isRunning() const { return running; }
    const QDBusConnection &client() const { return *connection; }
    void send(int number) { ::kill(pid_t(launcher.processId()), number); }

private:
    QProcess daemon;
    QProcess launcher;
    std::unique_ptr<QDBusConnection> connection;
    bool running = false;
};

// The session's other tests need AT-SPI on, whatever this one leaves behind.
struct AtspiEnabledAfterwards
{
    ~AtspiEnabledAfterwards() { setAtspiEnabled(true); }
};

TEST(AtspiAccessibilityPermissionDesktopTest, FollowsTheAtspiStatusAndRequestingEnablesIt)
{
    const AtspiEnabledAfterwards restore;
    AtspiAccessibilityPermission permission;
    EXPECT_TRUE(accessibilityGrantedOnceAnswered(permission));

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

// A first reading the bus left unanswered is no verdict: the poll's reading and the grant
// request (to which a bus that already says true announces no change) read the status again, one
// reading at a time however often they are asked, and the answer grants.
TEST(AtspiAccessibilityPermissionDesktopTest, AnUnansweredReadingIsReadAgainOneAtATime)
{
    const struct Case
    {
        const char *name;
        std::function<void(AtspiAccessibilityPermission &)> readAgain;
    } cases[] = {
        {"the poll", [](AtspiAccessibilityPermission &permission) { permission.readAgain(); }},
        {"the grant request",
            [](AtspiAccessibilityPermission &permission) { permission.request(); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        PrivateMessageBus bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s);
        ASSERT_TRUE(bus.isServing());
        AtspiAccessibilityPermission permission(qgetenv("DISPLAY"), bus.client(), 200ms);
        RunningTask<void> firstAnswer(permission.firstAnswer());
        firstAnswer.wait();
        ASSERT_FALSE(permission.isGranted());
        ASSERT_EQ(bus.standIn.held.size(), 1);

        for (int asked = 0; asked < 3; ++asked)
            test.readAgain(permission);
        ASSERT_TRUE(processEventsUntil([&] { return bus.standIn.held.size() == 2; }));
        processPendingEvents();
        EXPECT_EQ(bus.standIn.held.size(), 2);

        bus.standIn.answer = PropertyStandIn::Answer::value;
        bus.standIn.value = true;
        bus.releaseHeldCalls();
        EXPECT_TRUE(processEventsUntil([&] { return permission.isGranted(); }));
    }
}

// Granted, the poll reads nothing: the change signals keep the status.
TEST(AtspiAccessibilityPermissionDesktopTest, OnceGrantedThePollReadsNothing)
{
    PrivateMessageBus bus(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s);
    ASSERT_TRUE(bus.isServing());
    bus.standIn.answer = PropertyStandIn::Answer::value;
    bus.standIn.value = true;
    AtspiAccessibilityPermission permission(qgetenv("DISPLAY"), bus.client());
    ASSERT_TRUE(processEventsUntil([&] { return permission.isGranted(); }));

    bus.standIn.answer = PropertyStandIn::Answer::held;
    permission.readAgain();
    // A reading of the test's own on the same connection arrives after any the poll sent.
    QDBusMessage get = QDBusMessage::createMethodCall(
        u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.a11y.Status"_s << u"Marker"_s;
    const QDBusPendingCall marker = bus.client().asyncCall(get, hangLimitMsecs);
    ASSERT_TRUE(processEventsUntil([&] {
        return std::ranges::any_of(bus.standIn.held,
            [](const QDBusMessage &call) { return call.arguments().value(1) == u"Marker"_s; });
    }));
    EXPECT_EQ(bus.standIn.held.size(), 1);
}

// The desktop's own bus owner, stopped while the program starts: the first reading ends at its
// bound as not granted, construction and the wait return meanwhile, and once the owner runs
// again the poll's readings find the status on.
TEST(AtspiAccessibilityPermissionDesktopTest, ABusOwnerStoppedAtLaunchIsReadOnceItRunsAgain)
{
    PrivateAtspiLauncher launcher;
    ASSERT_TRUE(launcher.isRunning());
    launcher.send(SIGSTOP);
    AtspiAccessibilityPermission permission(qgetenv("DISPLAY"), launcher.client(), 300ms);
    RunningTask<void> firstAnswer(permission.firstAnswer());
    firstAnswer.wait();
    EXPECT_FALSE(permission.isGranted());
    // A reading sent to the stopped owner, as the poll does.
    permission.readAgain();

    launcher.send(SIGCONT);
    EXPECT_TRUE(processEventsUntil([&] {
        permission.readAgain();
        return permission.isGranted();
    }));
}

} // namespace
