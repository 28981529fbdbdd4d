#pragma once

#include <QtGlobal>

namespace Quillo {

// The loudness of a block of 16-bit samples: 0 at -52 dBFS or quieter, 1 at full scale, linear in
// decibels in between.
double audioLevel(const qint16 *samples, qsizetype count);

} // namespace Quillo
