#pragma once

#include <QByteArray>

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

} // namespace Quillo
