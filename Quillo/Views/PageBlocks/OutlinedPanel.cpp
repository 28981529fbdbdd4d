/*
 * Paints a translucent rounded background, taking its colours from the palette at each paint.
 */
#include "Views/PageBlocks/OutlinedPanel.h"

#include <QPainter>

namespace Quillo {

OutlinedPanel::OutlinedPanel(qreal radius, qreal outlineOpacity, QWidget *parent)
    : QWidget(parent), radius(radius), outlineOpacity(outlineOpacity)
{ }

void OutlinedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    QColor outline = fill;
    fill.setAlphaF(0.025f);
    outline.setAlphaF(float(outlineOpacity));
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    // Half a pixel in on each side, the 1-pixel line lies wholly inside the widget instead of
    // being clipped to half its width.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace Quillo
