#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace Quillo {

// What a thread, or the threads of a process taken together, did: time on a CPU in nanoseconds,
// and times woken from a wait (voluntary context switches; a busy machine's preemptions are not
// counted).
struct CpuUse
{
    double time = 0;
    double wakeups = 0;

    CpuUse &operator+=(const CpuUse &other)
    {
        time += other.time;
        wakeups += other.wakeups;
        return *this;
    }
    CpuUse operator-(const CpuUse &earlier) const
    {
        return {time - earlier.time, wakeups - earlier.wakeups};
    }
    // Over `seconds`: the share of one core in percent.
    double coreShare(double seconds) const { return time / (seconds * 1e9) * 100; }
    double wakeupsPerSecond(double seconds) const { return wakeups / seconds; }
    double milliseconds() const { return time / 1e6; }
};

// One thread of a process, since it started.
struct ThreadCpuUse
{
    std::string name;
    CpuUse use;
};

// Each thread of `pid` since it started, by thread id; nothing for a process that is gone.
inline std::map<qint64, ThreadCpuUse> threadCpuUses(qint64 pid)
{
    std::map<qint64, ThreadCpuUse> uses;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        QFile schedule(tasks.filePath(task + QStringLiteral("/schedstat")));
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!name.open(QIODevice::ReadOnly) || !schedule.open(QIODevice::ReadOnly)
            || !status.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = schedule.readAll().trimmed().split(' ');
        double waits = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                waits = line.sliced(line.indexOf(':') + 1).trimmed().toDouble();
        }
        uses[task.toLongLong()]
            = {name.readAll().trimmed().toStdString(), {fields.value(0).toDouble(), waits}};
    }
    return uses;
}

// The processes `pid` started, and the ones they started, running now (found by their parent in
// /proc).
inline std::vector<qint64> descendantProcesses(qint64 pid)
{
    std::multimap<qint64, qint64> children;
    const QDir processes(QStringLiteral("/proc"));
    for (const QString &entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const qint64 id = entry.toLongLong(&isProcess);
        QFile stat(processes.filePath(entry + QStringLiteral("/stat")));
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the command name, which is in parentheses and may hold spaces: the state, then
        // the parent.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), id);
    }
    std::vector<qint64> found;
    std::vector<qint64> parents {pid};
    while (!parents.empty()) {
        const qint64 parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            found.push_back(child->second);
            parents.push_back(child->second);
        }
    }
    return found;
}

// Each thread of `pid` and of every process it started (`descendantProcesses`), by thread id.
inline std::map<qint64, ThreadCpuUse> processTreeCpuUses(qint64 pid)
{
    std::map<qint64, ThreadCpuUse> uses = threadCpuUses(pid);
    for (const qint64 descendant : descendantProcesses(pid))
        uses.merge(threadCpuUses(descendant));
    return uses;
}

// The time on a CPU of the programs `pid` started that have ended and that it has waited for
// (short-lived helpers, such as the keychain's), in nanoseconds, at the clock ticks' resolution.
inline double endedChildrenCpuTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // After the command name: the state is the third field, cutime and cstime the 16th and 17th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(13).toDouble() + fields.value(14).toDouble();
    return ticks * 1e9 / double(sysconf(_SC_CLK_TCK));
}

// The name under which `programCpuUses` counts the programs that ended.
inline const std::string endedHelpers = "(ended helpers)";

// `processTreeCpuUses` of `pid`, with the programs it started that have ended as one more entry
// (id 0, named `endedHelpers`): everything the program and its helpers did.
inline std::map<qint64, ThreadCpuUse> programCpuUses(qint64 pid)
{
    std::map<qint64, ThreadCpuUse> uses = processTreeCpuUses(pid);
    uses[0] = {endedHelpers, {endedChildrenCpuTime(pid), 0}};
    return uses;
}

// What the threads of `pid` did between two readings of `threadCpuUses`, by thread id. A thread
// that ended meanwhile is not counted; one that started is, from its start.
inline std::map<qint64, ThreadCpuUse> threadCpuUsesBetween(
    const std::map<qint64, ThreadCpuUse> &before, const std::map<qint64, ThreadCpuUse> &after)
{
    std::map<qint64, ThreadCpuUse> between;
    for (const auto &[id, thread] : after) {
        const auto earlier = before.find(id);
        between[id] = {
            thread.name, thread.use - (earlier == before.end() ? CpuUse() : earlier->second.use)};
    }
    return between;
}

// The threads of one name taken together.
inline std::map<std::string, CpuUse> byThreadName(const std::map<qint64, ThreadCpuUse> &threads)
{
    std::map<std::string, CpuUse> named;
    for (const auto &[id, thread] : threads)
        named[thread.name] += thread.use;
    return named;
}

inline CpuUse totalCpuUse(const std::map<qint64, ThreadCpuUse> &threads)
{
    CpuUse total;
    for (const auto &[id, thread] : threads)
        total += thread.use;
    return total;
}

// The process at the other end of a local socket: the X server behind a display connection's
// descriptor.
inline std::optional<qint64> socketPeerProcess(int descriptor)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return std::nullopt;
    return qint64(peer.pid);
}

// Figures of several runs as the issues give them: the median, then the lowest and highest.
inline std::string medianAndRange(std::vector<double> figures, int decimals = 2)
{
    if (figures.empty())
        return "-";
    std::sort(figures.begin(), figures.end());
    const auto text = [decimals](double figure) {
        char written[32];
        std::snprintf(written, sizeof written, "%.*f", decimals, figure);
        return std::string(written);
    };
    return text(figures[figures.size() / 2]) + " (" + text(figures.front()) + "–"
        + text(figures.back()) + ", n = " + std::to_string(figures.size()) + ")";
}

} // namespace Quillo
