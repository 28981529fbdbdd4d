#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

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
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (process.state() != QProcess::Running)
            return false;
        if (catchesSignal(process.processId(), signalNumber))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST(ApplicationProcess, StartsOnTheDesktopAndQuitsCleanlyOnSigterm)
{
    QProcess quillo;
    quillo.setProgram(QCoreApplication::applicationDirPath() + u"/quillo"_s);
    quillo.setProcessChannelMode(QProcess::ForwardedChannels);
    quillo.start();
    ASSERT_TRUE(quillo.waitForStarted(10'000));
    ASSERT_TRUE(waitUntilCatching(quillo, SIGTERM)) << "quillo exited or never handled SIGTERM";

    ::kill(pid_t(quillo.processId()), SIGTERM);

    ASSERT_TRUE(quillo.waitForFinished(10'000));
    EXPECT_EQ(quillo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillo.exitCode(), 0);
}
