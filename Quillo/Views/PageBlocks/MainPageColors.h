#pragma once

#include <QColor>
#include <QPalette>

class QPainter;
class QRectF;
class QWidget;

namespace Quillo {

// The fill of the home page's readiness tiles and of quiet areas on the pages: the text colour
// of the application's palette at 4.5 % opacity, made once on first use.
const QColor &mainPageSubtleFill();

// The orange of warnings and of what is missing (the platform's system orange).
const QColor &mainPageWarningColor();

// Gives `widget` and the widgets in it a text and symbol colour of their own, at full strength
// also for a widget drawn in the secondary text role, which it leaves. A label's colour set in its
// palette does not survive the style's polish; a style sheet's does.
void setMainPageForeground(QWidget &widget, const QColor &colour);
// Takes back a colour given by setMainPageForeground: `widget` draws in its palette's `role`.
void setMainPagePaletteForeground(QWidget &widget, QPalette::ColorRole role);

// The outline a card draws over itself, inside its own bounds so that selecting a card does not
// change its size: a rounded rectangle of radius 14, 1.5 pixels of brand blue when selected,
// else 1 pixel of the text colour at 9 % opacity.
void drawMainPageCardBorder(QPainter &painter, const QRectF &cardBounds, bool isSelected);

} // namespace Quillo
