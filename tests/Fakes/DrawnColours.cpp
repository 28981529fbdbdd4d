/*
 * Grabs the widget into an image and scans its pixels for the highest HSV saturation.
 */
#include "Fakes/DrawnColours.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace Quillo {

QColor mostSaturatedColour(QWidget &widget)
{
    const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Black has saturation 0 and only a higher one replaces it, so a drawing without colour
    // returns black.
    QColor strongest = Qt::black;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor colour = drawn.pixelColor(x, y);
            if (colour.hsvSaturation() > strongest.hsvSaturation())
                strongest = colour;
        }
    }
    return strongest;
}

} // namespace Quillo
