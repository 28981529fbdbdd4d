/*
 * Runs a separate PulseAudio process inside a temporary folder, which keeps its runtime files and
 * socket apart from the session's. The constructor only prepares the process, so start() has to be
 * called before a client can connect. The socket file serves as the sign of readiness, which ties
 * start() and stop() together. Pause freezes the same process by signal for as long as it lives.
 */
#include "Fakes/PrivateSoundServer.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PulseAudioTestModule.h"

#include <QDir>
#include <QFile>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

PrivateSoundServer::PrivateSoundServer()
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
    // With -n no default script is loaded, so the server has just the two modules named here; it
    // also stays up while idle.
    process.setArguments({u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s,
        u"--disallow-exit"_s, u"--log-target=stderr"_s, u"-L"_s,
        u"module-native-protocol-unix socket="_s + socketPath(), u"-L"_s,
        u"module-null-sink sink_name=private_sink"_s});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

bool PrivateSoundServer::start()
{
    process.start();
    // A started process does not yet listen, hence the wait for the socket file.
    return process.waitForStarted(hangLimitMsecs)
        && processEventsUntil([this] { return QFile::exists(socketPath()); })
        && process.state() == QProcess::Running;
}

void PrivateSoundServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    process.waitForFinished(hangLimitMsecs);
    // A socket file left behind would make the next start() return before the new server listens.
    QFile::remove(socketPath());
}

QString PrivateSoundServer::pactl(const QStringList &arguments) const
{
    return PulseAudioTestModule::pactl(QStringList {u"--server="_s + socketPath()} + arguments);
}

int PrivateSoundServer::streamCount(const QString &kind) const
{
    return int(pactl({u"list"_s, u"short"_s, kind}).split(u'\n', Qt::SkipEmptyParts).size());
}

PrivateSoundServer::Pause::Pause(PrivateSoundServer &server)
{
    const qint64 pid = server.process.processId();
    // The process id is 0 when nothing runs, and kill() with 0 would stop the test's own process
    // group.
    if (pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0)
        paused = pid;
}

PrivateSoundServer::Pause::~Pause()
{
    if (paused != 0)
        ::kill(pid_t(paused), SIGCONT);
}

} // namespace Quillo
