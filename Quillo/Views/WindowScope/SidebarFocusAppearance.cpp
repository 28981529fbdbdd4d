/*
 * Draws a focus ring on request and stores nothing: whether it shows is read at each call from the
 * row's focus and its window's attribute.
 */
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QPainter>
#include <QWidget>

namespace Quillo {

bool SidebarFocusAppearance::isVisible(const QWidget &row)
{
    return row.hasFocus() && row.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void SidebarFocusAppearance::draw(QPainter &painter, const QWidget &row)
{
    draw(painter, row, row.rect());
}

void SidebarFocusAppearance::draw(QPainter &painter, const QWidget &row, const QRect &bounds)
{
    if (!isVisible(row))
        return;
    constexpr qreal lineWidth = 2;
    constexpr qreal cornerRadius = 7;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(row.palette().color(QPalette::Highlight), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the line width: bounds 100 wide
    // give a path 98 wide, whose 2-pixel line ends at the bounds.
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(
        QRectF(bounds).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace Quillo
