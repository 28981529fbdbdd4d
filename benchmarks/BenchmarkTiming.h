#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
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

} // namespace Quillo
