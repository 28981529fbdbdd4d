/*
 * Paints one antialiased rounded rectangle from the look kept at construction and the palette of
 * the moment.
 */
#include "Views/PageBlocks/RoundedPanel.h"

#include <QPainter>

namespace Quillo {

RoundedPanel::RoundedPanel(Look look, QWidget *parent) : QWidget(parent), look(look) { }

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(look.fill);
    // Multiplied, so a translucent palette colour stays translucent: alpha 0.5 at opacity 0.5
    // paints at 0.25.
    fill.setAlphaF(fill.alphaF() * look.fillOpacity);
    painter.setBrush(fill);
    QRectF bounds(rect());
    if (look.outlineOpacity > 0) {
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(look.outlineOpacity);
        painter.setPen(QPen(outline, 1));
        // The line's centre half a pixel inside, so all of it is drawn.
        bounds.adjust(0.5, 0.5, -0.5, -0.5);
    } else {
        // Without this the painter's default pen would still draw a line.
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(bounds, look.cornerRadius, look.cornerRadius);
}

} // namespace Quillo
