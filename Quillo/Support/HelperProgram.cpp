/*
 * Starts a helper process and bounds every wait on it by poll. A process id from start() has to go
 * through one of the end() overloads, which reap the process; unreaped, it would stay a zombie
 * after its exit. The overload with a deadline only watches for the exit, then leaves killing and
 * reaping to the plain one.
 */
#include "Support/HelperProgram.h"

#include "Support/Log.h"

#include <QFile>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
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
    // Carried out in list order in the child: a target must not equal the descriptor of a later
    // placement, which would then copy the replaced one.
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
        // posix_spawn leaves the id unspecified on failure; the check after the loop relies on -1.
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

HelperProgram::Wait HelperProgram::waitFor(
    int descriptor, short events, Deadline deadline, int stop)
{
    std::array<pollfd, 2> watched {
        pollfd {descriptor, events, 0},
        pollfd {stop, POLLIN, 0},
    };
    for (;;) {
        // Worked out afresh after each interruption, so signals can't extend the wait. Rounded up,
        // since 0.4 ms left would otherwise become a timeout of 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int timeout
            = int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
        const int count = ::poll(watched.data(), watched.size(), timeout);
        if (count < 0 && errno == EINTR)
            continue;
        // Looked at before `descriptor`, so a stop wins when both are ready. poll ignores a
        // negative descriptor and leaves its revents 0.
        if (count < 0 || watched[1].revents != 0)
            return Wait::stopped;
        if (count == 0)
            return Wait::timedOut;
        return Wait::ready;
    }
}

bool HelperProgram::end(pid_t process, bool kill, Deadline deadline, int stop)
{
    if (kill)
        return end(process, true);
    // A descriptor that becomes readable when the program exits.
    const int exitWatch = int(::syscall(SYS_pidfd_open, process, 0));
    bool exited = false;
    if (exitWatch >= 0) {
        exited = waitFor(exitWatch, POLLIN, deadline, stop) == Wait::ready;
        ::close(exitWatch);
    } else {
        // Kernels before 5.3 have no such descriptor: look every 10 ms.
        pollfd stopped {stop, POLLIN, 0};
        while (!exited && std::chrono::steady_clock::now() < deadline && stopped.revents == 0) {
            siginfo_t info {};
            // WNOWAIT leaves the exit status for end() to collect. With WNOHANG the call also
            // returns 0 while the program still runs, hence the look at si_pid.
            exited = ::waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                && info.si_pid == process;
            if (!exited)
                ::poll(&stopped, 1, 10);
        }
    }
    // end() stands first so that the process is reaped in either case. A program that exits with
    // status 0 just after the deadline still counts as failed.
    return end(process, !exited) && exited;
}

bool HelperProgram::waitReadable(int descriptor, Deadline deadline)
{
    return waitFor(descriptor, POLLIN, deadline) == Wait::ready;
}

} // namespace Quillo
