/*
 * Paints a rounded rectangle across the whole widget, without an outline, asking for the fill
 * colour again at each paint so that a repaint shows a changed colour.
 */
#include "Views/PageBlocks/SubtleFillPanel.h"

#include "Views/PageBlocks/MainPageColors.h"

#include <QPainter>

namespace Quillo {

SubtleFillPanel::SubtleFillPanel(QWidget *parent, qreal radius) : QWidget(parent), radius(radius)
{ }

void SubtleFillPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mainPageSubtleFill());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace Quillo
