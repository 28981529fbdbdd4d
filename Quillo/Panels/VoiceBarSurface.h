#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace Quillo {

// The dark surfaces of the voice bar: black at 96 %, a 0.75-pixel white outline, and for the
// capsules a soft shadow (black at 30 %, blurred over 10 pixels, 5 pixels down).
class VoiceBarSurface
{
public:
    VoiceBarSurface() = delete;

    // The height of the bar's status pills.
    static constexpr int pillHeight = 34;

    // White at `opacity`, the colour of the bar's texts and outlines.
    static QColor white(qreal opacity);
    static QColor fill();

    // Paints a rounded rectangle (a capsule when `cornerRadius` is half its height): its shadow
    // when asked, the fill and the outline of white at `outlineOpacity`.
    static void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius,
        qreal outlineOpacity, bool withShadow);
    static void paintCapsule(
        QPainter &painter, const QRectF &shape, qreal outlineOpacity, bool withShadow = true)
    {
        paint(painter, shape, shape.height() / 2, outlineOpacity, withShadow);
    }
    // The shape of the given size centred in `area`.
    static QRectF centred(const QRectF &area, QSizeF size);
};

} // namespace Quillo
