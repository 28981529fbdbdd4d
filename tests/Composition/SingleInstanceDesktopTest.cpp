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

    // Where the instances meet: the runtime folder, or without one the temporary folder.
    enum class Meeting { runtimeFolder, temporaryFolder };

    void start(
        QProcess &process, const QStringList &arguments, Meeting meeting = Meeting::runtimeFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (meeting == Meeting::runtimeFolder) {
            environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        } else {
            environment.remove(u"XDG_RUNTIME_DIR"_s);
            environment.insert(u"TMPDIR"_s, runtime.path());
        }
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

// A link given after "--" as the desktop entry gives it, or alone as a user types it, reaches the
// running instance; any other argument is refused with a message that names it, and nothing
// reaches the running instance.
TEST_F(SingleInstanceDesktopTest, ALaterStartHandsItsURLToTheRunningInstanceOrSaysWhatItRefused)
{
    LocalInstanceChannel running(runtime.path(), ::geteuid());
    ASSERT_EQ(running.claim(LaunchRequest {}), LocalInstanceChannel::Claim::listening);
    QList<LaunchRequest> received;
    QObject::connect(&running, &LocalInstanceChannel::requestReceived,
        [&received](const LaunchRequest &request) { received.append(request); });

    const struct
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        // The refused argument the message names; none when the start is taken.
        QString refused;
    } cases[] = {
        {"desktop entry form", {u"--"_s, callbackURL}, 0, {}},
        {"typed without the separator", {callbackURL}, 0, {}},
        // Qt's own options are Qt's.
        {"beside a Qt option", {u"-reverse"_s, callbackURL}, 0, {}},
        {"a word", {u"signin"_s}, 2, u"signin"_s},
        {"a link before the separator", {callbackURL, u"--"_s}, 2, callbackURL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        QProcess later;
        later.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, u"1"_s);
        later.setProcessEnvironment(environment);
        later.start(QCoreApplication::applicationDirPath() + u"/quillo"_s, c.arguments);
        ASSERT_TRUE(finishes(later));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), c.exitCode);
        const QString errors = QString::fromLocal8Bit(later.readAllStandardError());
        processPendingEvents();
        if (c.refused.isEmpty()) {
            EXPECT_EQ(received, (QList<LaunchRequest> {{{callbackURL}}}));
        } else {
            EXPECT_EQ(received, QList<LaunchRequest> {});
            EXPECT_TRUE(
                errors.startsWith(u"quillo: "_s) && errors.contains(u'"' + c.refused + u'"'))
                << errors.toStdString();
        }
    }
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

// Without a runtime folder the instances meet in the user's own folder in the temporary folder,
// the same for every start.
TEST_F(SingleInstanceDesktopTest, AStartWhileQuilloRunsLeavesOneInstance)
{
    const struct
    {
        const char *name;
        Meeting meeting;
        QString socket;
    } cases[] = {
        {"runtime folder", Meeting::runtimeFolder, runtime.path() + u"/quillo-instance"_s},
        {"temporary folder", Meeting::temporaryFolder,
            runtime.path() + u"/quillo-"_s + QString::number(::geteuid()) + u"/quillo-instance"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess first;
        start(first, {}, c.meeting);
        // The first instance owns the socket once it listens.
        ASSERT_TRUE(processEventsUntil(
            [&] { return QFile::exists(c.socket) || first.state() == QProcess::NotRunning; }));
        ASSERT_EQ(first.state(), QProcess::Running);

        for (const QStringList &arguments : {QStringList {}, QStringList {u"--"_s, callbackURL}}) {
            QProcess later;
            start(later, arguments, c.meeting);
            ASSERT_TRUE(finishes(later));
            EXPECT_EQ(later.exitCode(), 0) << arguments.join(u' ').toStdString();
        }
        EXPECT_EQ(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGTERM);
        ASSERT_TRUE(finishes(first));
        EXPECT_EQ(first.exitCode(), 0);
    }
}

} // namespace
