#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace Quillo {

// Strokes the bars into `rect` in `colour`.
void drawStatusGlyph(QPainter &painter, const QRectF &rect, const QColor &colour);

// The status item's 19-point image: the bars in `colour` (the palette's window text) with a
// contrasting edge around them, so that the glyph reads on the tray host's panel whether it is
// dark or light; drawn sharp at 1× and 2×.
QIcon statusGlyphIcon(const QColor &colour);

} // namespace Quillo
