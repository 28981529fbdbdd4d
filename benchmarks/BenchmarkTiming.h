#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace Quillo {

// The CPU time the calling thread has used so far, which a busy machine inflates less than
// wall-clock time.
inline std::chrono::nanoseconds threadCpuTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The middle of the figures once sorted (the upper middle of an even count).
inline double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

// The wall and CPU times of repeated runs of one piece of work, and their medians.
struct WallAndCpuFigures
{
    std::vector<double> walls;
    std::vector<double> cpus;

    void measure(const std::function<void()> &work)
    {
        const auto wall = std::chrono::steady_clock::now();
        const auto cpu = threadCpuTime();
        work();
        cpus.push_back(std::chrono::duration<double, std::milli>(threadCpuTime() - cpu).count());
        walls.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall)
                .count());
    }
    QByteArray median() const
    {
        return QByteArray::number(Quillo::median(walls), 'f', 2) + " ms wall, "
            + QByteArray::number(Quillo::median(cpus), 'f', 2) + " ms CPU";
    }
};

// The longest stretches of work the thread did without returning to its event loop, while it
// ran: a precise timer of 1 ms beats at every turn of the loop. The longest gap between two beats,
// less the timer's own period, is the longest stretch in wall-clock time (a busy machine lengthens
// it); the most CPU time the thread used between two beats is the longest stretch in CPU time.
class LongestLoopStretch
{
public:
    LongestLoopStretch()
    {
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] { beat(); });
    }

    void start()
    {
        clock.start();
        lastBeat = 0;
        lastCpu = threadCpuTime();
        heartbeat.start();
    }
    void stop()
    {
        beat();
        heartbeat.stop();
    }
    // In milliseconds.
    double wall() const { return std::max(0.0, double(longestWall) / 1e6 - 1.0); }
    double cpu() const { return std::chrono::duration<double, std::milli>(longestCpu).count(); }

private:
    void beat()
    {
        const qint64 now = clock.nsecsElapsed();
        const std::chrono::nanoseconds cpu = threadCpuTime();
        longestWall = std::max(longestWall, now - lastBeat);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastBeat = now;
        lastCpu = cpu;
    }

    QTimer heartbeat;
    QElapsedTimer clock;
    qint64 lastBeat = 0;
    qint64 longestWall = 0;
    std::chrono::nanoseconds lastCpu {};
    std::chrono::nanoseconds longestCpu {};
};

} // namespace Quillo
