/*
 * Turns a block of 16-bit samples into one loudness figure by placing its RMS on a decibel scale.
 */
#include "Audio/AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace Quillo {
namespace {

constexpr float floorDecibels = 52.0f;
constexpr float smallestRms = 0.00001f;
constexpr float fullScale = 32768.0f;

} // namespace

// Single precision throughout: one pass per block on the capture thread.
double audioLevel(const qint16 *samples, qsizetype count)
{
    if (!samples || count <= 0)
        return 0;
    float sumOfSquares = 0;
    for (const qint16 *sample = samples; sample < samples + count; ++sample) {
        const float value = float(*sample) / fullScale;
        sumOfSquares += value * value;
    }
    const float rms = std::sqrt(sumOfSquares / float(count));
    // An RMS of 0.5 is about -6 dB and gives 46 / 52, or 0.88. Silence is raised to -100 dB, which
    // keeps the logarithm finite, and clamps to 0.
    const float level
        = (20.0f * std::log10(std::max(rms, smallestRms)) + floorDecibels) / floorDecibels;
    return std::clamp(level, 0.0f, 1.0f);
}

} // namespace Quillo
