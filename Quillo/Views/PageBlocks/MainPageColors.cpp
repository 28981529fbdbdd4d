#include "Views/PageBlocks/MainPageColors.h"

#include "Views/Brand/BrandColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace Quillo {

namespace {

QColor primaryColour(qreal opacity)
{
    QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

const QColor &mainPageSubtleFill()
{
    static const QColor fill = primaryColour(0.045);
    return fill;
}

void drawMainPageCardBorder(QPainter &painter, const QRectF &cardBounds, bool isSelected)
{
    const qreal lineWidth = isSelected ? 1.5 : 1.0;
    const QColor colour = isSelected ? brandBlue() : primaryColour(0.09);
    constexpr qreal cornerRadius = 14;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(cardBounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
        cornerRadius - inset);
    painter.restore();
}

} // namespace Quillo
