#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Quillo {

// A sound server of the test's own, on a socket of its own, that the test stops and starts
// without disturbing the session's. It has one output and the monitor of it, and no microphone.
class PrivateSoundServer final
{
public:
    PrivateSoundServer();
    ~PrivateSoundServer();

    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Once its socket is there.
    bool start();
    void stop();

    QByteArray address() const { return "unix:" + socketPath().toUtf8(); }
    // Runs `pactl` against this server with `arguments`; its standard output, empty on failure.
    QString pactl(const QStringList &arguments) const;
    // How many streams of `kind` ("sink-inputs", "source-outputs") the server has now.
    int streamCount(const QString &kind) const;

    // Holds the running server still (SIGSTOP) while it lives: what clients send meanwhile waits
    // in their sockets and is answered once it goes. Nothing may wait for the server meanwhile,
    // `pactl` included.
    class Pause final
    {
    public:
        explicit Pause(PrivateSoundServer &server);
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

        bool isPaused() const { return paused != 0; }

    private:
        qint64 paused = 0;
    };

private:
    QString socketPath() const { return folder.filePath(QStringLiteral("native")); }

    QTemporaryDir folder;
    QProcess process;
};

} // namespace Quillo
