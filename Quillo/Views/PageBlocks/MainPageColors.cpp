/*
 * Gives the pages their shared colours, a way to set and take back a widget's text colour, and a
 * card's outline. The translucent colours start from the palette's text colour: the subtle fill
 * keeps the one of its first call, while an unselected outline reads the palette anew each time.
 */
#include "Views/PageBlocks/MainPageColors.h"

#include "Views/Brand/BrandColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

using namespace Qt::StringLiterals;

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

const QColor &mainPageWarningColor()
{
    static const QColor orange(255, 149, 0);
    return orange;
}

void setMainPageForeground(QWidget &widget, const QColor &colour)
{
    // The secondary role would draw the sheet's colour at half strength.
    if (widget.foregroundRole() == QPalette::PlaceholderText)
        widget.setForegroundRole(QPalette::WindowText);
    widget.setStyleSheet(u"color: rgba(%1, %2, %3, %4)"_s.arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha()));
}

void setMainPagePaletteForeground(QWidget &widget, QPalette::ColorRole role)
{
    // While the sheet names a colour it wins over the palette, so the role shows only once the
    // sheet is empty.
    widget.setStyleSheet({});
    widget.setForegroundRole(role);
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
    // A pen is centred on its path, so the path moves in by half the line. Selected, 1.5 gives an
    // inset of 0.75 and a radius of 13.25, and the stroke's outer edge keeps radius 14.
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(cardBounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
        cornerRadius - inset);
    painter.restore();
}

} // namespace Quillo
