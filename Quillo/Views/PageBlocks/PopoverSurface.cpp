#include "Views/PageBlocks/PopoverSurface.h"

#include "Views/PageBlocks/PopoverPlacement.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace Quillo {

namespace {

QPainterPath roundedOutline(const QRect &rect)
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5),
        PopoverSurface::cornerRadius, PopoverSurface::cornerRadius);
    return outline;
}

} // namespace

PopoverSurface::PopoverSurface(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    // A press on the button that opened the popover only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
}

void PopoverSurface::showBeside(const QWidget &button)
{
    const QRect anchor(button.mapToGlobal(QPoint()), button.size());
    move(popoverFrame(anchor, size(), button.screen()->availableGeometry(),
        button.layoutDirection())
             .topLeft());
    show();
}

void PopoverSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.3f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(roundedOutline(rect()));
}

void PopoverSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setMask(QRegion(roundedOutline(rect().adjusted(0, 0, 1, 1)).toFillPolygon().toPolygon()));
}

} // namespace Quillo
