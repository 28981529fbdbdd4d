/*
 * Maps the bar table from its 24-unit grid into a given rectangle. In a 48 × 48 one at the origin,
 * the second bar runs from (18, 8) to (18, 40).
 */
#include "Views/Brand/QuilloWaveformShape.h"

namespace Quillo {

namespace {

constexpr double gridSize = 24;

} // namespace

QList<QLineF> waveformBarLines(const QRectF &rect)
{
    QList<QLineF> lines;
    for (const WaveformBar &bar : waveformBars) {
        const double x = rect.left() + bar.x * rect.width() / gridSize;
        lines.append(QLineF(x, rect.top() + bar.top * rect.height() / gridSize, x,
            rect.top() + bar.bottom * rect.height() / gridSize));
    }
    return lines;
}

double waveformStrokeWidth(const QRectF &rect)
{
    // Follows the width alone, so the height never changes the stroke: 48 wide gives 6.
    return rect.width() * 3 / gridSize;
}

} // namespace Quillo
