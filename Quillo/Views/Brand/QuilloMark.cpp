/*
 * Paints the brand tile in layers: a gradient-filled rounded square, then the white bars centred
 * on it. The widget only supplies its size, scale and layout direction to the static paint, which
 * can equally draw into another painter.
 */
#include "Views/Brand/QuilloMark.h"

#include "Views/Brand/BrandColors.h"
#include "Views/Brand/QuilloWaveformShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Quillo {

QuilloMark::QuilloMark(double size, double markScale, QWidget *parent)
    : QWidget(parent), size(size), markScale(markScale)
{
    setFixedSize(sizeHint());
}

QSize QuilloMark::sizeHint() const
{
    // Rounded up so that a fractional side is not cut off: 25.5 gives a 26 pixel widget.
    const int side = int(std::ceil(size));
    return {side, side};
}

void QuilloMark::paint(
    QPainter &painter, double size, double markScale, Qt::LayoutDirection direction)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, size, size);
    const bool rightToLeft = direction == Qt::RightToLeft;
    // Only the gradient is mirrored for right-to-left layouts; the bars keep their order.
    QLinearGradient gradient(rightToLeft ? tile.topRight() : tile.topLeft(),
        rightToLeft ? tile.bottomLeft() : tile.bottomRight());
    gradient.setColorAt(0, brandBlue());
    gradient.setColorAt(1, brandSkyBlue());
    QPainterPath rounded;
    const double radius = size * 7 / 26;
    rounded.addRoundedRect(tile, radius, radius);
    painter.fillPath(rounded, gradient);

    // With size 26 and scale 0.5 the grid is 13 wide and starts 6.5 from each edge.
    const double grid = size * markScale;
    const QRectF bars((size - grid) / 2, (size - grid) / 2, grid, grid);
    painter.setPen(QPen(Qt::white, waveformStrokeWidth(bars), Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(waveformBarLines(bars));
    painter.restore();
}

void QuilloMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size, markScale, layoutDirection());
}

} // namespace Quillo
