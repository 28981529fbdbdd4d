#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <initializer_list>

#include <sys/types.h>

namespace Quillo {

// A program of our own that a feature starts for a piece of work, so that the libraries only
// that work needs are mapped in its process, never in the program that waits.
//
// A program may hang (a service it waits on that never answers): every wait on one has a
// deadline, after which the caller ends the program and reports the work as failed.
class HelperProgram
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // A descriptor of the caller's that the program finds as `target`.
    struct Descriptor
    {
        int descriptor;
        int target;
    };

    // Tries the paths in order (LoadableModule::installedPaths gives the installed program's);
    // the first that starts is the program. A failure to start any is logged as `missingEvent`,
    // with where the program was looked for and why it failed.
    HelperProgram(QStringList candidatePaths, QString missingEvent);

    // Any thread. Starts the program with the caller's environment, no arguments and `descriptors`
    // in place; -1 when it is missing. Descriptors made close-on-exec stay out of it.
    pid_t start(std::initializer_list<Descriptor> descriptors) const;

    // Waits for the started program to exit, ending it first when `kill`; whether it exited with
    // status 0.
    static bool end(pid_t process, bool kill);
    // end() that waits until `deadline` at most, or until `stop` becomes readable (-1: nothing
    // stops the wait): a program still running then is killed, and counts as failed.
    static bool end(pid_t process, bool kill, Deadline deadline, int stop = -1);

    // How a wait on a descriptor of the program's ended.
    enum class Wait {
        // The descriptor is ready for what was asked, or has reached its end: the next call on it
        // tells which.
        ready,
        // `stop` became readable, or the wait itself failed.
        stopped,
        timedOut,
    };
    // Waits until `descriptor` is ready for poll's `events`, `stop` becomes readable (-1: nothing
    // stops the wait) or `deadline` passes.
    static Wait waitFor(int descriptor, short events, Deadline deadline, int stop = -1);
    // Waits until `descriptor` has something to read or has reached its end; false when
    // `deadline` passes first or the wait fails.
    static bool waitReadable(int descriptor, Deadline deadline);

private:
    const QStringList candidatePaths;
    const QString missingEvent;
};

} // namespace Quillo
