#include "Fakes/SoundServerPause.h"

#include <QFile>

#include <csignal>

namespace Quillo {

SoundServerPause::SoundServerPause()
{
    // The session's server writes its process id beside its socket.
    QFile file(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/pid"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    bool read = false;
    const auto pid = pid_t(file.readAll().trimmed().toInt(&read));
    if (read && pid > 0 && ::kill(pid, SIGSTOP) == 0)
        server = pid;
}

SoundServerPause::~SoundServerPause()
{
    if (server > 0)
        ::kill(server, SIGCONT);
}

} // namespace Quillo
