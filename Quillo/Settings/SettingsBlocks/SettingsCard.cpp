/*
 * Lays a settings card's items in an inset column and paints the card's background beneath them.
 * The fill kept from construction selects both colours afresh at each paint, so the two
 * palette-based fills pick up a changed palette at the next repaint.
 */
#include "Settings/SettingsBlocks/SettingsCard.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Quillo {

SettingsCard::SettingsCard(Fill fill, QWidget *parent)
    : QWidget(parent), fill(fill), content(new QVBoxLayout(this))
{
    content->setContentsMargins(18, 18, 18, 18);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    constexpr qreal cornerRadius = 10;
    QColor background;
    QColor outline;
    switch (fill) {
    case Fill::controlBackground:
        background = palette().color(QPalette::Base);
        outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.08f);
        break;
    case Fill::translucentWindow:
        background = palette().color(QPalette::Window);
        background.setAlphaF(0.82f);
        outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.08f);
        break;
    case Fill::danger:
        background = QColor(Qt::red);
        background.setAlphaF(0.035f);
        outline = QColor(Qt::red);
        outline.setAlphaF(0.3f);
        break;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(background);
    // The 1-wide pen straddles the path, so the rectangle is inset by half of it: a 100 by 50 card
    // is drawn from 0.5 to 99.5 and 0.5 to 49.5, the stroke stays inside the widget, and the outer
    // edge keeps radius 10 (9.5 + 0.5).
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace Quillo
