#include "Fakes/EventLoop.h"
#include "Fakes/PulseAudioTestModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// True once the process has a handler for `signalNumber`: the "SigCgt" mask in /proc.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

bool waitUntilCatching(const QProcess &process, int signalNumber)
{
    processEventsUntil([&] {
        return process.state() != QProcess::Running
            || catchesSignal(process.processId(), signalNumber);
    });
    return process.state() == QProcess::Running && catchesSignal(process.processId(), signalNumber);
}

// The shared libraries the process `pid` has mapped whose file names contain `part`.
QStringList mappedLibraries(qint64 pid, const QString &part)
{
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(maps.readAll()).split(u'\n')) {
        const QString path = line.section(u' ', -1);
        if (path.contains(part) && !found.contains(path))
            found.append(path);
    }
    return found;
}

} // namespace

// Waiting for its shortcut, the program holds one sound-server client and none of the recording
// encoder's libraries, which it loads only to archive a recording.
TEST(ApplicationProcess, StartsOnTheDesktopWaitsLightlyAndQuitsCleanlyOnSigterm)
{
    QProcess quillo;
    quillo.setProgram(QCoreApplication::applicationDirPath() + u"/quillo"_s);
    quillo.setProcessChannelMode(QProcess::ForwardedChannels);
    quillo.start();
    ASSERT_TRUE(quillo.waitForStarted(hangLimitMsecs));
    ASSERT_TRUE(waitUntilCatching(quillo, SIGTERM)) << "quillo exited or never handled SIGTERM";
    processEventsUntil(
        [&] { return PulseAudioTestModule::clientsOfProcess(quillo.processId()) != 0; });
    EXPECT_EQ(PulseAudioTestModule::clientsOfProcess(quillo.processId()), 1);
    EXPECT_EQ(mappedLibraries(quillo.processId(), u"libavcodec"_s), QStringList {});
    EXPECT_EQ(mappedLibraries(quillo.processId(), u"libavformat"_s), QStringList {});

    ::kill(pid_t(quillo.processId()), SIGTERM);

    ASSERT_TRUE(quillo.waitForFinished(hangLimitMsecs));
    EXPECT_EQ(quillo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillo.exitCode(), 0);
}
