#include "Support/HelperProgram.h"

#include "Support/Log.h"

#include <QFile>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char **environ;

using namespace Qt::StringLiterals;

namespace Quillo {

HelperProgram::HelperProgram(QStringList candidatePaths, QString missingEvent)
    : candidatePaths(std::move(candidatePaths)), missingEvent(std::move(missingEvent))
{ }

pid_t HelperProgram::start(std::initializer_list<Descriptor> descriptors) const
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const Descriptor &placement : descriptors)
        posix_spawn_file_actions_adddup2(&actions, placement.descriptor, placement.target);
    pid_t process = -1;
    QStringList failures;
    for (const QString &path : candidatePaths) {
        QByteArray program = QFile::encodeName(path);
        std::array<char *, 2> arguments {program.data(), nullptr};
        const int failed = ::posix_spawn(
            &process, program.constData(), &actions, nullptr, arguments.data(), environ);
        if (failed == 0)
            break;
        process = -1;
        failures.append(path + u": "_s + QString::fromLocal8Bit(std::strerror(failed)));
    }
    posix_spawn_file_actions_destroy(&actions);
    if (process < 0) {
        Log::error(LogCategory::performance,
            LogLine(missingEvent)
                .field(u"looked_in", candidatePaths.join(u':'))
                .field(u"error", failures.join(u"; "_s)));
    }
    return process;
}

bool HelperProgram::end(pid_t process, bool kill)
{
    if (kill)
        ::kill(process, SIGKILL);
    int status = 0;
    while (::waitpid(process, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Quillo
