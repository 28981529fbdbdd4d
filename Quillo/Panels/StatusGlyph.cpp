#include "Panels/StatusGlyph.h"

#include "Views/Brand/QuilloWaveformShape.h"

#include <QPainter>
#include <QPixmap>

namespace Quillo {

namespace {

constexpr double statusGlyphPoints = 19;
// The contrasting edge around each bar, in points: a tray host draws the icon on its own
// panel, dark or light, and does not tint it.
constexpr double edgeWidth = 1.25;

// White around a dark glyph, black around a light one.
QColor edgeColour(const QColor &colour)
{
    return colour.lightnessF() < 0.5 ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 235);
}

} // namespace

void drawStatusGlyph(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, waveformStrokeWidth(rect), Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(waveformBarLines(rect));
    painter.restore();
}

QIcon statusGlyphIcon(const QColor &colour)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(int(statusGlyphPoints) * scale, int(statusGlyphPoints) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const QRectF area(0, 0, statusGlyphPoints, statusGlyphPoints);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edgeColour(colour), waveformStrokeWidth(area) + 2 * edgeWidth,
            Qt::SolidLine, Qt::RoundCap));
        painter.drawLines(waveformBarLines(area));
        drawStatusGlyph(painter, area, colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace Quillo
