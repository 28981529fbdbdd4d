#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;
class QRect;

namespace Quillo {

// The soft shadow a rounded panel casts, painted by the panel's parent beneath it, as Qt's
// drop-shadow effect draws it. The shadow is blurred once, for a panel no larger than its corners
// need, and kept; a larger panel's is painted from it, stretched along the edges. So what changes
// inside the panel (an activity indicator's frames, a hovered button) repaints without picturing
// the panel and blurring its shadow again, as the effect does at every paint, and a large panel
// keeps no picture of its own size.
class PanelShadow
{
public:
    struct Look
    {
        qreal cornerRadius = 0;
        // The panel's own opacity, which the shadow's darkness follows.
        float panelOpacity = 1;
        QColor colour;
        int blurRadius = 0;
        QPoint offset;
    };

    explicit PanelShadow(Look look);

    // Blurs the shadow of a panel of `panel`'s size ahead of its paint, which then only draws
    // it; nothing when that shadow is blurred already.
    void prepare(QSize panel, qreal devicePixelRatio);
    // Paints the shadow of a panel that covers `panel` in the painter's coordinates.
    void paint(QPainter &painter, const QRect &panel, qreal devicePixelRatio);

private:
    // Whether a panel of this size has its shadow painted from a smaller one's.
    bool stretches(QSize panel) const;

    Look look;
    // The blurred shadow of a panel of `pictureShape`, in device pixels.
    QImage picture;
    QSize pictureShape;
};

} // namespace Quillo
