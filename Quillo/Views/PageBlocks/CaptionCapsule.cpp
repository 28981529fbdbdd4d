/*
 * Draws a label's text over a rounded fill. The margins set in the constructor keep the text clear
 * of the curved ends.
 */
#include "Views/PageBlocks/CaptionCapsule.h"

#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QPainter>

namespace Quillo {

CaptionCapsule::CaptionCapsule(int verticalMargin, QWidget *parent) : QLabel(parent)
{
    setFont(MainPageTypography::medium11());
    setForegroundRole(QPalette::PlaceholderText);
    setContentsMargins(10, verticalMargin, 10, verticalMargin);
}

void CaptionCapsule::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mainPageSubtleFill());
    // Half the height makes the ends semicircles.
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // Ended before the label paints its text, since a widget takes only one active painter at a
    // time.
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace Quillo
