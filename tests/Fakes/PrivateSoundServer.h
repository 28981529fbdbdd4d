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

private:
    QString socketPath() const { return folder.filePath(QStringLiteral("native")); }

    QTemporaryDir folder;
    QProcess process;
};

} // namespace Quillo
