#pragma once

#include <QColor>

class QPainter;
class QRectF;

namespace Quillo {

// The fill of the home page's readiness tiles and of quiet areas on the pages: the text colour
// of the application's palette at 4.5 % opacity, made once on first use.
const QColor &mainPageSubtleFill();

// The outline a card draws over itself, inside its own bounds so that selecting a card does not
// change its size: a rounded rectangle of radius 14, 1.5 pixels of brand blue when selected,
// else 1 pixel of the text colour at 9 % opacity.
void drawMainPageCardBorder(QPainter &painter, const QRectF &cardBounds, bool isSelected);

} // namespace Quillo
