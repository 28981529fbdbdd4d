#pragma once

#include <QtGlobal>

namespace Quillo {

// The loudness of a block of interleaved float frames, from its first channel: 0 at -52 dBFS
// or quieter, 1 at full scale (and above), linear in decibels in between.
double audioLevel(const float *samples, qsizetype frameCount, int channelCount);

} // namespace Quillo
