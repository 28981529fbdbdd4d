#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A sound server of the test's own, on a socket of its own, that the test stops and starts
// without disturbing the session's.
class PrivateSoundServer
{
public:
    PrivateSoundServer()
    {
        QDir(folder.path()).mkdir(u"run"_s);
        QFile::setPermissions(
            folder.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder.filePath(u"run"_s));
        environment.insert(u"PULSE_RUNTIME_PATH"_s, folder.filePath(u"run/pulse"_s));
        // Off the session bus, where the session's own server holds the sound server's name.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        process.setProcessEnvironment(environment);
        process.setProgram(u"pulseaudio"_s);
        process.setArguments({u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s,
            u"--disallow-exit"_s, u"--log-target=stderr"_s, u"-L"_s,
            u"module-native-protocol-unix socket="_s + socketPath(), u"-L"_s,
            u"module-null-sink sink_name=private_sink"_s});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~PrivateSoundServer() { stop(); }

    bool start()
    {
        process.start();
        return process.waitForStarted(5000)
            && processEventsUntil([this] { return QFile::exists(socketPath()); }, 10s)
            && process.state() == QProcess::Running;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        process.waitForFinished(5000);
        QFile::remove(socketPath());
    }

    QByteArray address() const { return "unix:" + socketPath().toUtf8(); }

private:
    QString socketPath() const { return folder.filePath(u"native"_s); }

    QTemporaryDir folder;
    QProcess process;
};

// The program's users share one connection: each still follows the server going and coming back.
TEST(PulseAudioSourceDirectoryDesktopTest, AWatcherNoticesTheServerComingBackForEveryUser)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const auto connection = std::make_shared<PulseAudioConnection>(server.address());
    PulseAudioSourceDirectory directory(connection);
    ASSERT_TRUE(directory.sources().has_value());
    int changes = 0;
    ASSERT_TRUE(directory.startWatching([&changes] { ++changes; }));
    // Made on a connection that has already settled.
    ManualClock clock;
    PulseAudioMicrophoneAccess microphone(connection, clock);
    EXPECT_EQ(microphone.authorization(), MicrophoneAuthorization::authorized);

    server.stop();
    EXPECT_TRUE(processEventsUntil(
        [&] { return microphone.authorization() == MicrophoneAuthorization::denied; }, 10s));
    ASSERT_TRUE(server.start());

    // Nobody asks the directory anything meanwhile: it looks for the server on its own.
    EXPECT_TRUE(processEventsUntil([&changes] { return changes > 0; }, 10s));
    EXPECT_TRUE(directory.sources().has_value());
    EXPECT_TRUE(processEventsUntil(
        [&] { return microphone.authorization() == MicrophoneAuthorization::authorized; }, 10s));
    directory.stopWatching();
}

TEST(PulseAudioSourceDirectoryDesktopTest, NoAnswerIsNotAnEmptyList)
{
    PrivateSoundServer server;
    PulseAudioSourceDirectory directory(std::make_shared<PulseAudioConnection>(server.address()));
    EXPECT_EQ(directory.sources(), std::nullopt);

    ASSERT_TRUE(server.start());
    const auto sources = directory.sources();
    ASSERT_TRUE(sources.has_value());
    EXPECT_FALSE(sources->isEmpty());
}

} // namespace
