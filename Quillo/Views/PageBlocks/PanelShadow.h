#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

class QPainter;
class QRect;

namespace Quillo {

// The soft shadow a rounded panel casts, painted by the panel's parent beneath it, as Qt's
// drop-shadow effect draws it. The shadow is made once for each size of the panel, so that what
// changes inside the panel (an activity indicator's frames, a hovered button) repaints without
// picturing the panel and blurring its shadow again, as the effect does at every paint.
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

    // Paints the shadow of a panel that covers `panel` in the painter's coordinates.
    void paint(QPainter &painter, const QRect &panel, qreal devicePixelRatio);

private:
    Look look;
    QImage picture;
};

} // namespace Quillo
