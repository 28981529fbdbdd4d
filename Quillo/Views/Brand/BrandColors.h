#pragma once

#include <QColor>

namespace Quillo {

// The product's colours, sRGB at full opacity, made once and shared.
// The accent of selections on the pages and in the settings; the brand mark's first stop.
const QColor &brandBlue();
// The brand mark's second gradient stop.
const QColor &brandSkyBlue();
// Ready and success accents.
const QColor &brandGreen();

} // namespace Quillo
