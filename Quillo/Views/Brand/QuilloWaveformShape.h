#pragma once

#include <QLineF>
#include <QList>
#include <QRectF>

#include <array>

namespace Quillo {

// The product's mark: four vertical bars of a short sound wave on a 24 × 24 grid, y counted
// downward from the top edge. The brand tile and the status glyph draw the same table.
struct WaveformBar
{
    double x;
    double top;
    double bottom;
};

inline constexpr std::array<WaveformBar, 4> waveformBars {{
    {3, 10, 14},
    {9, 4, 20},
    {15, 8, 16},
    {21, 10, 14},
}};

// The bars scaled into `rect`: x and y stretch independently.
QList<QLineF> waveformBarLines(const QRectF &rect);
// The stroke of the bars, 3 grid units of the drawing's width, with round caps.
double waveformStrokeWidth(const QRectF &rect);

} // namespace Quillo
