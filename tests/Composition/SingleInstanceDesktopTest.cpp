#include "Platform/Linux/LocalInstanceChannel.h"

#include "Fakes/EventLoop.h"
#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The form in which the desktop entry starts the program for a link the browser opens.
const QString callbackURL = u"quillo://auth/callback?code="_s + QString(43, u'c') + u"&state=s1"_s;

// Each test gets a private runtime folder of its own, where the instances meet.
class SingleInstanceDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(
            runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void start(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        // Another running program must not take this test's shortcuts.
        environment.insert(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, u"1"_s);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationDirPath() + u"/quillo"_s, arguments);
        ASSERT_TRUE(process.waitForStarted(hangLimitMsecs));
    }

    static bool finishes(QProcess &process)
    {
        return processEventsUntil([&] { return process.state() == QProcess::NotRunning; });
    }

    QTemporaryDir runtime;
};

TEST_F(SingleInstanceDesktopTest, ALaterStartHandsItsURLToTheRunningInstanceAndEndsWell)
{
    LocalInstanceChannel running(runtime.path(), ::geteuid());
    ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    QList<LaunchRequest> received;
    QObject::connect(&running, &LocalInstanceChannel::requestReceived,
        [&received](const LaunchRequest &request) { received.append(request); });

    QProcess later;
    start(later, {u"--"_s, callbackURL});

    ASSERT_TRUE(finishes(later));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(received, (QList<LaunchRequest> {{{callbackURL}}}));
}

TEST_F(SingleInstanceDesktopTest, HelpAndVersionArePrintedWithoutReachingTheRunningInstance)
{
    LocalInstanceChannel running(runtime.path(), ::geteuid());
    ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    int received = 0;
    QObject::connect(&running, &LocalInstanceChannel::requestReceived, [&received] { ++received; });

    const struct
    {
        QString option;
        QString printed;
    } cases[] = {
        {u"--help"_s,
            u"Usage: "_s + QCoreApplication::applicationDirPath()
                + u"/quillo [options] [-- URL...]\n"_s},
        {u"--version"_s, u"Quillo "_s + appVersionString(InformationDictionary::load()) + u'\n'},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.option.toStdString());
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        // As in a terminal without a desktop.
        environment.remove(u"DISPLAY"_s);
        later.setProcessEnvironment(environment);
        later.start(QCoreApplication::applicationDirPath() + u"/quillo"_s, {each.option});
        ASSERT_TRUE(finishes(later));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0);
        const QString printed = QString::fromLocal8Bit(later.readAllStandardOutput());
        EXPECT_TRUE(printed.startsWith(each.printed)) << printed.toStdString();
    }
    processPendingEvents();
    EXPECT_EQ(received, 0);
}

TEST_F(SingleInstanceDesktopTest, AStartWhileQuilloRunsLeavesOneInstance)
{
    QProcess first;
    start(first, {});
    // The first instance owns the socket once it listens.
    ASSERT_TRUE(processEventsUntil([&] {
        return QFile::exists(runtime.path() + u"/quillo-instance"_s)
            || first.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(first.state(), QProcess::Running);

    for (const QStringList &arguments : {QStringList {}, QStringList {u"--"_s, callbackURL}}) {
        QProcess later;
        start(later, arguments);
        ASSERT_TRUE(finishes(later));
        EXPECT_EQ(later.exitCode(), 0) << arguments.join(u' ').toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
