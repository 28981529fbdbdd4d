/*
 * Draws a small set of named symbols as vector paths, without image files or an icon font. A name
 * is looked up in a table of drawing functions; draw then moves and scales the painter so that the
 * unit square covers the symbol's place, and the function strokes or fills its paths there. The
 * font decides size and line width, so a symbol matches the text beside it.
 */
#include "MainWindow/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Each symbol is drawn on a unit square; `line` is the stroke width in those units.
struct UnitCanvas
{
    QPainter &painter;
    QColor colour;
    qreal line;

    void stroke(const QPainterPath &path) const
    {
        // The width is in unit coordinates and grows with the painter's scale: 0.07 on a symbol of
        // 20 pixels gives a line of 1.4 pixels.
        painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    void fill(const QPainterPath &path) const
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(path);
    }
};

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath dot(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// The stem and dot of an exclamation mark between `top` and `bottom`.
QPainterPath exclamation(qreal top, qreal bottom, qreal width)
{
    QPainterPath path;
    // The stem ends 0.16 above the bottom to leave room for the dot, so the two ends must lie
    // further apart than that. From 0.22 to 0.8 it is 0.42 tall and stops at 0.64.
    path.addRoundedRect(QRectF(0.5 - width / 2, top, width, bottom - top - 0.16), width / 2,
        width / 2);
    path.addPath(dot({0.5, bottom - width / 2}, width * 0.6));
    return path;
}

void drawXmark(const UnitCanvas &canvas)
{
    QPainterPath path = segment({0.22, 0.22}, {0.78, 0.78});
    path.addPath(segment({0.78, 0.22}, {0.22, 0.78}));
    canvas.stroke(path);
}

void drawCheckmark(const UnitCanvas &canvas)
{
    QPainterPath path({0.16, 0.54});
    path.lineTo(0.40, 0.78);
    path.lineTo(0.84, 0.22);
    canvas.stroke(path);
}

void drawMicFill(const UnitCanvas &canvas)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.34, 0.06, 0.32, 0.56), 0.16, 0.16);
    canvas.fill(body);
    QPainterPath stand({0.2, 0.44});
    // Qt counts angles anticlockwise from three o'clock, so 180 degrees onward from 180 runs from
    // the left end through the bottom to the right end.
    stand.arcTo(QRectF(0.2, 0.16, 0.6, 0.58), 180, 180);
    stand.addPath(segment({0.5, 0.75}, {0.5, 0.92}));
    stand.addPath(segment({0.32, 0.92}, {0.68, 0.92}));
    canvas.stroke(stand);
}

void drawExclamationCircleFill(const UnitCanvas &canvas)
{
    // The mark is cut out of the disc, so whatever lies behind the symbol shows through it.
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(exclamation(0.22, 0.8, 0.12)));
}

void drawExclamationTriangle(const UnitCanvas &canvas)
{
    QPainterPath triangle({0.5, 0.1});
    triangle.lineTo(0.93, 0.86);
    triangle.lineTo(0.07, 0.86);
    triangle.closeSubpath();
    canvas.stroke(triangle);
    // The mark is as wide as the stroke, so it gets heavier together with the outline.
    canvas.fill(exclamation(0.36, 0.77, canvas.line));
}

void drawInfoCircle(const UnitCanvas &canvas)
{
    canvas.stroke(dot({0.5, 0.5}, 0.44));
    canvas.stroke(segment({0.5, 0.46}, {0.5, 0.72}));
    canvas.fill(dot({0.5, 0.3}, canvas.line * 0.7));
}

using Drawing = void (*)(const UnitCanvas &);

constexpr std::array symbols {
    std::pair {u"xmark", &drawXmark},
    std::pair {u"checkmark", &drawCheckmark},
    std::pair {u"mic.fill", &drawMicFill},
    std::pair {u"exclamationmark.circle.fill", &drawExclamationCircleFill},
    std::pair {u"exclamationmark.triangle", &drawExclamationTriangle},
    std::pair {u"info.circle", &drawInfoCircle},
};

Drawing drawingOf(QStringView name)
{
    // Names must match exactly, including case; an unknown one gives null.
    const auto found = std::find_if(symbols.begin(), symbols.end(),
        [name](const auto &symbol) { return QStringView(symbol.first) == name; });
    return found == symbols.end() ? nullptr : found->second;
}

// Stroke width on the unit square: heavier weights draw heavier lines, as glyphs do.
qreal unitLineWidth(const QFont &font)
{
    // Normal gives 0 and a width of 0.07, bold gives 1 and 0.115. The clamp holds the extremes:
    // black would reach 0.145 and is kept at 0.13.
    const qreal heavier = (font.weight() - QFont::Normal) / qreal(QFont::Bold - QFont::Normal);
    return std::clamp(0.07 + 0.045 * heavier, 0.05, 0.13);
}

} // namespace

bool SymbolImage::isKnown(QStringView name)
{
    return drawingOf(name) != nullptr;
}

QSizeF SymbolImage::size(const QFont &font)
{
    // The pixel size is -1 for a font set in points. Points are then converted at 96 to the inch,
    // so 12 points become 16 pixels.
    const qreal side = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return {side, side};
}

void SymbolImage::draw(QPainter &painter, QStringView name, const QRectF &box,
    const QColor &colour, const QFont &font)
{
    const Drawing drawing = drawingOf(name);
    // An unknown name draws nothing and leaves the painter untouched.
    if (!drawing)
        return;
    const QSizeF symbolSize = size(font);
    // Shrinks to fit but never grows: a 20 pixel font in a box of 16 by 30 gives a side of 16,
    // centred in the box.
    const qreal side = std::min({symbolSize.width(), box.width(), box.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved before it is scaled, so that the offset counts in the caller's units and not in
    // multiples of the side.
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side, side);
    drawing(UnitCanvas {painter, colour, unitLineWidth(font)});
    painter.restore();
}

} // namespace Quillo
