#include "Audio/AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace Quillo {
namespace {

constexpr float floorDecibels = 52.0f;
constexpr float smallestRms = 0.00001f;

} // namespace

// Single precision throughout: one pass per block on the capture thread.
double audioLevel(const float *samples, qsizetype frameCount, int channelCount)
{
    if (!samples || frameCount <= 0 || channelCount <= 0)
        return 0;
    float sumOfSquares = 0;
    const float *end = samples + frameCount * channelCount;
    for (const float *sample = samples; sample < end; sample += channelCount)
        sumOfSquares += *sample * *sample;
    const float rms = std::sqrt(sumOfSquares / float(frameCount));
    const float level
        = (20.0f * std::log10(std::max(rms, smallestRms)) + floorDecibels) / floorDecibels;
    return std::clamp(level, 0.0f, 1.0f);
}

} // namespace Quillo
