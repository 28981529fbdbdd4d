#include "Panels/StatusGlyph.h"

#include "Views/Brand/QuilloWaveformShape.h"

#include <QPainter>
#include <QPixmap>

namespace Quillo {

namespace {

constexpr double statusGlyphPoints = 19;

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
        drawStatusGlyph(painter, QRectF(0, 0, statusGlyphPoints, statusGlyphPoints), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace Quillo
