/*
 * Draws a symbol on a filled disc and limits clicks to that disc, so the corners of the square
 * widget do not react.
 */
#include "Panels/VoiceBarCircleButton.h"

#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/SymbolImage.h"

#include <QPainter>

namespace Quillo {

VoiceBarCircleButton::VoiceBarCircleButton(
    const QString &symbolName, const QColor &foreground, const QColor &background, QWidget *parent)
    : QAbstractButton(parent)
    , symbolName(symbolName)
    , foreground(foreground)
    , background(background)
{
    setFixedSize(diameter, diameter);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void VoiceBarCircleButton::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

void VoiceBarCircleButton::paintEvent(QPaintEvent *)
{
    // Built at the first paint and shared by all buttons of this class.
    static const QFont symbolFont = MainPageTypography::systemFont(13, QFont::Bold);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(rect()));
    SymbolImage::draw(painter, symbolName, QRectF(rect()), foreground, symbolFont, locale());
}

bool VoiceBarCircleButton::hitButton(const QPoint &position) const
{
    // The floating-point centre is (13, 13), where QRect's integer one would be (12, 12). The
    // squared radius is 26 * 26 / 4 = 169: the point (13, 0) gives 169 and hits, the corner (0, 0)
    // gives 338 and misses.
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= diameter * diameter / 4.0;
}

} // namespace Quillo
