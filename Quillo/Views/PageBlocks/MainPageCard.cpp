/*
 * Paints a rounded panel in the palette's Base colour with a border. paint() draws only from the
 * painter, bounds and palette it is given, and restores the painter's state afterwards.
 */
#include "Views/PageBlocks/MainPageCard.h"

#include "Views/PageBlocks/MainPageColors.h"

#include <QPainter>
#include <QPainterPath>

namespace Quillo {

MainPageCard::MainPageCard(QWidget *parent) : QWidget(parent) { }

void MainPageCard::paint(QPainter &painter, const QRectF &bounds, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 14, 14);
    painter.fillPath(shape, palette.color(QPalette::Base));
    // Drawn after the fill, which would otherwise cover it.
    drawMainPageCardBorder(painter, bounds, false);
    painter.restore();
}

void MainPageCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), palette());
}

} // namespace Quillo
