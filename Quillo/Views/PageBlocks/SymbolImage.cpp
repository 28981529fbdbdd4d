/*
 * Draws symbols, looked up by name, as vector paths in one colour at the size of a font. The table
 * `symbols` pairs each name with a drawing function; SymbolImage::draw moves and scales the
 * painter so that this function works on a unit square, and hands it a UnitCanvas with the colour
 * and a stroke width taken from the font's weight. SymbolImage::icon paints through the same draw
 * into a pixmap. Marks inside filled shapes are subtracted from the path, so the background shows
 * through them. A new symbol needs a drawing and a table entry.
 */
#include "Views/PageBlocks/SymbolImage.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Each symbol is drawn on a unit square; `line` is the stroke width in those units.
struct UnitCanvas
{
    // The caller's painter, already moved and scaled by SymbolImage::draw. It is held by
    // reference, so a canvas must not outlive the painter.
    QPainter &painter;
    QColor colour;
    qreal line;

    void stroke(const QPainterPath &path) const
    {
        // The painter's scale applies to the pen width as well: a line of 0.07 on a symbol 20
        // pixels wide comes out 1.4 pixels thick.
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

// The circle around the circled symbols.
QPainterPath ring()
{
    // A stroke adds half its width outside this radius: at 0.07 the ring ends 0.475 from the
    // centre, inside the 0.5 that reaches the square's edge. The filled discs have no stroke to
    // add and use 0.46.
    return dot({0.5, 0.5}, 0.44);
}

// Symbols of straight strokes alone are tables of pen steps: a line starts at each move and runs
// through the points that follow it.
enum class Pen { move, line };

// One step of a table, in unit square coordinates with y running downwards. It is a plain literal
// type so that the tables can be constexpr.
struct PenStep
{
    Pen pen;
    qreal x;
    qreal y;
};

// Taking the table as a template argument makes each instantiation an ordinary function with the
// signature of Drawing, so a table of steps can stand in `symbols` beside the handwritten
// drawings. The argument must have static storage, which the constexpr tables at namespace scope
// have, and the reference keeps the array's length for the loop.
template<const auto &steps>
void strokeSteps(const UnitCanvas &canvas)
{
    QPainterPath path;
    // A table has to begin with a move: an empty path starts at (0, 0), so a leading line would be
    // drawn from the top left corner.
    for (const PenStep &step : steps) {
        if (step.pen == Pen::move)
            path.moveTo(step.x, step.y);
        else
            path.lineTo(step.x, step.y);
    }
    canvas.stroke(path);
}

constexpr PenStep xmark[] {
    {Pen::move, 0.22, 0.22},
    {Pen::line, 0.78, 0.78},
    {Pen::move, 0.78, 0.22},
    {Pen::line, 0.22, 0.78},
};

constexpr PenStep checkmark[] {
    {Pen::move, 0.16, 0.54},
    {Pen::line, 0.40, 0.78},
    {Pen::line, 0.84, 0.22},
};

// The walls start at y 0.4 to meet the roof: at x 0.22 the roof line is at 0.48 - 0.12 * 0.9 =
// 0.372, and the thickness of the strokes closes the small gap.
constexpr PenStep house[] {
    // The roof,
    {Pen::move, 0.1, 0.48},
    {Pen::line, 0.5, 0.12},
    {Pen::line, 0.9, 0.48},
    // the walls
    {Pen::move, 0.22, 0.4},
    {Pen::line, 0.22, 0.88},
    {Pen::line, 0.78, 0.88},
    {Pen::line, 0.78, 0.4},
    // and the door.
    {Pen::move, 0.42, 0.88},
    {Pen::line, 0.42, 0.64},
    {Pen::line, 0.58, 0.64},
    {Pen::line, 0.58, 0.88},
};

// Text lines beside a pulse: the writing-style page.
constexpr PenStep waveformPathText[] {
    {Pen::move, 0.08, 0.3},
    {Pen::line, 0.2, 0.3},
    {Pen::line, 0.28, 0.12},
    {Pen::line, 0.38, 0.48},
    {Pen::line, 0.46, 0.3},
    {Pen::line, 0.6, 0.3},
    {Pen::move, 0.08, 0.62},
    {Pen::line, 0.92, 0.62},
    {Pen::move, 0.08, 0.84},
    {Pen::line, 0.7, 0.84},
    {Pen::move, 0.72, 0.3},
    {Pen::line, 0.92, 0.3},
};

constexpr PenStep arrowUpRight[] {
    {Pen::move, 0.22, 0.78},
    {Pen::line, 0.78, 0.22},
    {Pen::move, 0.34, 0.22},
    {Pen::line, 0.78, 0.22},
    {Pen::line, 0.78, 0.66},
};

// A closed and an open disclosure group.
constexpr PenStep chevronRight[] {
    {Pen::move, 0.38, 0.2},
    {Pen::line, 0.68, 0.5},
    {Pen::line, 0.38, 0.8},
};

constexpr PenStep chevronDown[] {
    {Pen::move, 0.2, 0.36},
    {Pen::line, 0.5, 0.66},
    {Pen::line, 0.8, 0.36},
};

// A door with an arrow leaving it: signing out.
constexpr PenStep rectanglePortraitArrowRight[] {
    {Pen::move, 0.56, 0.32},
    {Pen::line, 0.56, 0.12},
    {Pen::line, 0.14, 0.12},
    {Pen::line, 0.14, 0.88},
    {Pen::line, 0.56, 0.88},
    {Pen::line, 0.56, 0.68},
    {Pen::move, 0.4, 0.5},
    {Pen::line, 0.92, 0.5},
    {Pen::move, 0.76, 0.34},
    {Pen::line, 0.92, 0.5},
    {Pen::line, 0.76, 0.66},
};

// The stem and dot of an exclamation mark between `top` and `bottom`.
QPainterPath exclamation(qreal top, qreal bottom, qreal width)
{
    QPainterPath path;
    // The 0.16 taken off the stem makes room for the dot, so `bottom - top` must be larger than
    // that. With 0.22, 0.8 and 0.12 the stem runs from 0.22 to 0.64, and the dot, centred at 0.74
    // with radius 0.072, begins at 0.668.
    path.addRoundedRect(
        QRectF(0.5 - width / 2, top, width, bottom - top - 0.16), width / 2, width / 2);
    path.addPath(dot({0.5, bottom - width / 2}, width * 0.6));
    return path;
}

void drawMicFill(const UnitCanvas &canvas)
{
    QPainterPath body;
    // The corner radius is half the width of 0.32, which makes both ends full half circles.
    body.addRoundedRect(QRectF(0.34, 0.06, 0.32, 0.56), 0.16, 0.16);
    canvas.fill(body);
    QPainterPath stand({0.2, 0.44});
    // Qt measures arc angles counter-clockwise from three o'clock, so 180 degrees from 180 run
    // from the left through the bottom to the right. The lowest point is at 0.16 + 0.58 = 0.74,
    // where the post below takes over at 0.75.
    stand.arcTo(QRectF(0.2, 0.16, 0.6, 0.58), 180, 180);
    stand.addPath(segment({0.5, 0.75}, {0.5, 0.92}));
    stand.addPath(segment({0.32, 0.92}, {0.68, 0.92}));
    canvas.stroke(stand);
}

void drawExclamationCircleFill(const UnitCanvas &canvas)
{
    // The mark has a fixed width of 0.12 and nothing here reads the canvas's stroke width, so this
    // symbol looks the same at every font weight.
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(exclamation(0.22, 0.8, 0.12)));
}

QPainterPath triangleOutline()
{
    QPainterPath triangle({0.5, 0.1});
    triangle.lineTo(0.93, 0.86);
    triangle.lineTo(0.07, 0.86);
    triangle.closeSubpath();
    return triangle;
}

void drawExclamationTriangle(const UnitCanvas &canvas)
{
    canvas.stroke(triangleOutline());
    // The mark is as wide as the triangle's stroke, so both grow together with the font's weight.
    canvas.fill(exclamation(0.36, 0.77, canvas.line));
}

void drawInfoCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    canvas.stroke(segment({0.5, 0.46}, {0.5, 0.72}));
    canvas.fill(dot({0.5, 0.3}, canvas.line * 0.7));
}

void drawExclamationCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    canvas.fill(exclamation(0.26, 0.76, canvas.line));
}

// A four-pointed star with two small ones: Ask.
QPainterPath sparkle(QPointF centre, qreal radius)
{
    // The control points sit on the diagonals at 0.22 of the radius and pull the sides inwards.
    // The curve does not pass through them: halfway along, a side is 0.25 + 0.5 * 0.22 = 0.36 of
    // the radius from the centre on both axes. A smaller factor gives thinner points.
    const qreal waist = radius * 0.22;
    QPainterPath star(centre + QPointF(0, -radius));
    star.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
    star.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
    star.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
    star.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
    star.closeSubpath();
    return star;
}

void drawSparkles(const UnitCanvas &canvas)
{
    // The three stars are filled as one path under the default odd-even rule, where an overlap
    // would turn into a hole, so they have to stay clear of each other when moved.
    QPainterPath stars = sparkle({0.42, 0.56}, 0.38);
    stars.addPath(sparkle({0.8, 0.2}, 0.16));
    stars.addPath(sparkle({0.82, 0.82}, 0.1));
    canvas.fill(stars);
}

// Two script signs: the translation page.
void drawTranslate(const UnitCanvas &canvas)
{
    QPainterPath first = segment({0.08, 0.2}, {0.5, 0.2});
    first.addPath(segment({0.29, 0.1}, {0.29, 0.2}));
    // Each curve needs its own move, because the path would otherwise go on from the end of the
    // stroke before it.
    first.moveTo(0.4, 0.2);
    first.cubicTo(0.36, 0.42, 0.24, 0.56, 0.1, 0.62);
    first.moveTo(0.18, 0.32);
    first.cubicTo(0.24, 0.46, 0.34, 0.54, 0.46, 0.58);
    QPainterPath second({0.5, 0.92});
    second.lineTo(0.7, 0.42);
    second.lineTo(0.9, 0.92);
    second.addPath(segment({0.57, 0.76}, {0.83, 0.76}));
    first.addPath(second);
    canvas.stroke(first);
}

void drawBookClosed(const UnitCanvas &canvas)
{
    QPainterPath cover;
    cover.addRoundedRect(QRectF(0.18, 0.08, 0.64, 0.84), 0.08, 0.08);
    cover.addPath(segment({0.32, 0.08}, {0.32, 0.92}));
    cover.addPath(segment({0.44, 0.3}, {0.7, 0.3}));
    cover.addPath(segment({0.44, 0.44}, {0.7, 0.44}));
    canvas.stroke(cover);
}

// A clock with an arrow running back around it: the history page.
void drawClockArrowCirclepath(const UnitCanvas &canvas)
{
    QPainterPath path;
    path.arcMoveTo(QRectF(0.1, 0.1, 0.8, 0.8), 150);
    // The negative sweep runs clockwise from 150 degrees and leaves a gap of 60 degrees on the
    // left. The arc begins near (0.15, 0.3), which is where the arrowhead below has its middle
    // point.
    path.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 150, -300);
    path.addPath(segment({0.5, 0.3}, {0.5, 0.52}));
    // This continues from the end of the segment just added, (0.5, 0.52), which addPath leaves as
    // the current point. Adding another path in between would move the start of this hand.
    path.lineTo(0.64, 0.62);
    QPainterPath head({0.08, 0.24});
    head.lineTo(0.15, 0.32);
    head.lineTo(0.25, 0.25);
    path.addPath(head);
    canvas.stroke(path);
}

void drawGCircleFill(const UnitCanvas &canvas)
{
    QPainterPath g;
    g.arcMoveTo(QRectF(0.28, 0.28, 0.44, 0.44), 40);
    // The arc runs counter-clockwise from the upper right, over the top and the left, to 320
    // degrees at the lower right. The next two lines go up to the middle height and inwards, which
    // makes the letter's bar.
    g.arcTo(QRectF(0.28, 0.28, 0.44, 0.44), 40, 280);
    g.lineTo(0.72, 0.5);
    g.lineTo(0.52, 0.5);
    // Subtracting works on filled areas, so the open line is first turned into the outline of its
    // own stroke. The pen supplies the width, caps and joins; its black does not show up in the
    // result. The other cut-outs made with a stroker follow the same pattern.
    const QPainterPath letter = QPainterPathStroker(
        QPen(Qt::black, canvas.line * 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin))
                                    .createStroke(g);
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(letter));
}

void drawAppleLogo(const UnitCanvas &canvas)
{
    // The body is symmetric about x 0.5, so a point changed on one side needs the same change at 1
    // - x on the other, as with 0.38 and 0.62. The leaf is a subpath of its own above it.
    QPainterPath apple({0.5, 0.3});
    apple.cubicTo(0.38, 0.22, 0.14, 0.24, 0.14, 0.52);
    apple.cubicTo(0.14, 0.74, 0.3, 0.94, 0.4, 0.92);
    apple.cubicTo(0.46, 0.91, 0.54, 0.91, 0.6, 0.92);
    apple.cubicTo(0.7, 0.94, 0.86, 0.74, 0.86, 0.52);
    apple.cubicTo(0.86, 0.24, 0.62, 0.22, 0.5, 0.3);
    apple.closeSubpath();
    QPainterPath leaf({0.5, 0.24});
    leaf.cubicTo(0.5, 0.12, 0.58, 0.06, 0.66, 0.06);
    leaf.cubicTo(0.66, 0.16, 0.6, 0.24, 0.5, 0.24);
    apple.addPath(leaf);
    canvas.fill(apple);
}

QPainterPath envelopeOutline()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0.08, 0.2, 0.84, 0.6), 0.08, 0.08);
    return path;
}

QPainterPath envelopeFlap()
{
    QPainterPath flap({0.1, 0.24});
    flap.lineTo(0.5, 0.54);
    flap.lineTo(0.9, 0.24);
    return flap;
}

void drawEnvelope(const UnitCanvas &canvas)
{
    canvas.stroke(envelopeOutline());
    canvas.stroke(envelopeFlap());
}

void drawEnvelopeFill(const UnitCanvas &canvas)
{
    // The flap that drawEnvelope strokes becomes a gap here, 0.8 of a stroke wide, so the two
    // envelopes share one shape.
    const QPainterPath flap
        = QPainterPathStroker(QPen(Qt::black, canvas.line * 0.8)).createStroke(envelopeFlap());
    canvas.fill(envelopeOutline().subtracted(flap));
}

// A compass: the browser.
void drawSafari(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    // The needle is symmetric about the centre: turning (0.68, 0.32) by half a circle gives (0.32,
    // 0.68), and (0.55, 0.55) gives (0.45, 0.45).
    QPainterPath needle({0.68, 0.32});
    needle.lineTo(0.55, 0.55);
    needle.lineTo(0.32, 0.68);
    needle.lineTo(0.45, 0.45);
    needle.closeSubpath();
    canvas.fill(needle);
}

void drawGearshape(const UnitCanvas &canvas)
{
    QPainterPath gear;
    constexpr int teeth = 8;
    // Sixteen corners, 22.5 degrees apart, alternate between the tip and the valley of a tooth.
    // Index 0 gives the tip (0.94, 0.5) and index 1 the valley at about (0.81, 0.63). An even
    // number of corners is what lets the pattern close without two tips side by side.
    for (int index = 0; index < 2 * teeth; ++index) {
        const qreal angle = index * M_PI / teeth;
        const qreal radius = index % 2 == 0 ? 0.44 : 0.34;
        const QPointF point(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
        if (index == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    canvas.stroke(gear);
    canvas.stroke(dot({0.5, 0.5}, 0.13));
}

void drawQuestionmarkCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    QPainterPath hook;
    hook.arcMoveTo(QRectF(0.36, 0.24, 0.28, 0.26), 160);
    // Clockwise from the left, over the top, to 70 degrees below three o'clock, which is about
    // (0.55, 0.49). The line that follows brings the hook back to the middle, above the dot.
    hook.arcTo(QRectF(0.36, 0.24, 0.28, 0.26), 160, -230);
    hook.lineTo(0.5, 0.58);
    canvas.stroke(hook);
    canvas.fill(dot({0.5, 0.72}, canvas.line * 0.7));
}

void drawKeyboard(const UnitCanvas &canvas)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.06, 0.24, 0.88, 0.52), 0.08, 0.08);
    canvas.stroke(body);
    QPainterPath keys;
    // The keys stand at x 0.2, 0.35, 0.5, 0.65 and 0.8 in rows at y 0.38 and 0.5, with the space
    // bar under them at 0.6. Their size and the bar's thickness follow the stroke width.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column)
            keys.addPath(dot({0.2 + column * 0.15, 0.38 + row * 0.12}, canvas.line * 0.55));
    }
    keys.addRoundedRect(QRectF(0.3, 0.6, 0.4, canvas.line), canvas.line / 2, canvas.line / 2);
    canvas.fill(keys);
}

void drawPersonCropCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    canvas.stroke(dot({0.5, 0.4}, 0.14));
    QPainterPath shoulders;
    shoulders.arcMoveTo(QRectF(0.24, 0.6, 0.52, 0.4), 160);
    // Runs clockwise across the top of the ellipse from 160 to 20 degrees, so the shoulders peak
    // at y 0.6 and both ends finish level at about 0.73, inside the ring.
    shoulders.arcTo(QRectF(0.24, 0.6, 0.52, 0.4), 160, -140);
    canvas.stroke(shoulders);
}

// A page with its top corner folded over.
QPainterPath documentOutline()
{
    QPainterPath page({0.2, 0.08});
    page.lineTo(0.6, 0.08);
    page.lineTo(0.82, 0.3);
    page.lineTo(0.82, 0.92);
    page.lineTo(0.2, 0.92);
    page.closeSubpath();
    // The fold is a second subpath, drawn inside the closed page; its two ends lie on the corners
    // of the slanted edge.
    page.moveTo(0.6, 0.08);
    page.lineTo(0.6, 0.3);
    page.lineTo(0.82, 0.3);
    return page;
}

void drawDocText(const UnitCanvas &canvas)
{
    QPainterPath page = documentOutline();
    for (const qreal y : {0.48, 0.62, 0.76})
        page.addPath(segment({0.34, y}, {0.68, y}));
    canvas.stroke(page);
}

// A page with a picture over its text: a formatted document.
void drawDocRichtext(const UnitCanvas &canvas)
{
    QPainterPath page = documentOutline();
    page.addPath(segment({0.34, 0.78}, {0.68, 0.78}));
    canvas.stroke(page);
    QPainterPath hill({0.32, 0.64});
    hill.lineTo(0.44, 0.44);
    hill.lineTo(0.54, 0.56);
    hill.lineTo(0.6, 0.5);
    hill.lineTo(0.7, 0.64);
    hill.closeSubpath();
    canvas.fill(hill);
}

// A framed landscape under the sun: a picture.
void drawPhoto(const UnitCanvas &canvas)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.08, 0.18, 0.84, 0.64), 0.08, 0.08);
    canvas.stroke(frame);
    canvas.fill(dot({0.34, 0.38}, 0.07));
    QPainterPath hills({0.12, 0.76});
    hills.lineTo(0.38, 0.5);
    hills.lineTo(0.54, 0.64);
    hills.lineTo(0.66, 0.54);
    hills.lineTo(0.88, 0.76);
    canvas.stroke(hills);
}

// A clip bent back on itself twice.
void drawPaperclip(const UnitCanvas &canvas)
{
    QPainterPath clip({0.62, 0.36});
    clip.lineTo(0.62, 0.7);
    // Each arc starts where the line before it ends, as here, where the rectangle's right middle
    // is (0.38 + 0.24, 0.58 + 0.12) = (0.62, 0.7). If a line's end and its rectangle drift apart,
    // arcTo bridges them with an extra straight line.
    clip.arcTo(QRectF(0.38, 0.58, 0.24, 0.24), 0, -180);
    clip.lineTo(0.38, 0.23);
    clip.arcTo(QRectF(0.38, 0.06, 0.34, 0.34), 180, -180);
    clip.lineTo(0.72, 0.72);
    clip.arcTo(QRectF(0.28, 0.5, 0.44, 0.44), 0, -180);
    clip.lineTo(0.28, 0.3);
    canvas.stroke(clip);
}

// Three dots in a row: a menu of more actions.
void drawEllipsis(const UnitCanvas &canvas)
{
    QPainterPath dots;
    for (const qreal x : {0.2, 0.5, 0.8})
        dots.addPath(dot({x, 0.5}, 0.075));
    canvas.fill(dots);
}

void drawExclamationTriangleFill(const UnitCanvas &canvas)
{
    // Uniting the triangle with its own stroke rounds the corners and makes it exactly as large as
    // the stroked outline of drawExclamationTriangle, so swapping one symbol for the other does
    // not change the size.
    const QPainterPath rounded = QPainterPathStroker(
        QPen(Qt::black, canvas.line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                                     .createStroke(triangleOutline());
    canvas.fill(triangleOutline().united(rounded).subtracted(exclamation(0.36, 0.77, canvas.line)));
}

QPainterPath shieldOutline()
{
    // The last curve returns to the starting point, so the outline is closed without closeSubpath.
    // Left and right mirror each other about x 0.5.
    QPainterPath shield({0.5, 0.06});
    shield.cubicTo(0.64, 0.14, 0.78, 0.18, 0.9, 0.18);
    shield.cubicTo(0.9, 0.6, 0.74, 0.82, 0.5, 0.96);
    shield.cubicTo(0.26, 0.82, 0.1, 0.6, 0.1, 0.18);
    shield.cubicTo(0.22, 0.18, 0.36, 0.14, 0.5, 0.06);
    return shield;
}

// The padlock on the shield.
QPainterPath shieldLock()
{
    QPainterPath lock;
    lock.addRoundedRect(QRectF(0.36, 0.46, 0.28, 0.22), 0.03, 0.03);
    QPainterPath shackle;
    shackle.arcMoveTo(QRectF(0.41, 0.32, 0.18, 0.24), 180);
    shackle.arcTo(QRectF(0.41, 0.32, 0.18, 0.24), 180, -180);
    // The shackle becomes an area like the body, because callers either cut the lock out of the
    // shield or fill it. Its thickness is fixed at 0.05 and does not follow the font's weight.
    lock.addPath(QPainterPathStroker(QPen(Qt::black, 0.05)).createStroke(shackle));
    return lock;
}

// A shield with a padlock on it: where the history is kept.
void drawLockShieldFill(const UnitCanvas &canvas)
{
    canvas.fill(shieldOutline().subtracted(shieldLock()));
}

// The same shield drawn in outline: what is kept safe.
void drawLockShield(const UnitCanvas &canvas)
{
    canvas.stroke(shieldOutline());
    canvas.fill(shieldLock());
}

void drawMagnifyingGlass(const UnitCanvas &canvas)
{
    QPainterPath glass = dot({0.42, 0.42}, 0.28);
    // The handle starts just outside the lens, whose edge lies at 0.42 + 0.28 * 0.707 = 0.618 on
    // the diagonal.
    glass.addPath(segment({0.63, 0.63}, {0.88, 0.88}));
    canvas.stroke(glass);
}

void drawXmarkCircleFill(const UnitCanvas &canvas)
{
    QPainterPath strokes = segment({0.34, 0.34}, {0.66, 0.66});
    strokes.addPath(segment({0.66, 0.34}, {0.34, 0.66}));
    const QPainterPath cross
        = QPainterPathStroker(QPen(Qt::black, canvas.line, Qt::SolidLine, Qt::RoundCap))
              .createStroke(strokes);
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(cross));
}

// A speech bubble with a letter in it: a translated entry.
void drawCharacterBubble(const UnitCanvas &canvas)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.08, 0.12, 0.84, 0.62), 0.18, 0.18);
    // The tail hangs from the bubble's bottom edge, at 0.12 + 0.62 = 0.74; both of its ends must
    // move with that edge.
    bubble.moveTo(0.28, 0.74);
    bubble.lineTo(0.22, 0.92);
    bubble.lineTo(0.44, 0.74);
    canvas.stroke(bubble);
    QPainterPath letter({0.36, 0.6});
    letter.lineTo(0.5, 0.26);
    letter.lineTo(0.64, 0.6);
    letter.addPath(segment({0.41, 0.48}, {0.59, 0.48}));
    canvas.stroke(letter);
}

void drawLaptopComputer(const UnitCanvas &canvas)
{
    QPainterPath screen;
    screen.addRoundedRect(QRectF(0.18, 0.2, 0.64, 0.46), 0.05, 0.05);
    screen.addPath(segment({0.06, 0.8}, {0.94, 0.8}));
    canvas.stroke(screen);
}

void drawArrowUpCircle(const UnitCanvas &canvas)
{
    QPainterPath arrow = ring();
    arrow.addPath(segment({0.5, 0.72}, {0.5, 0.28}));
    arrow.moveTo(0.33, 0.45);
    arrow.lineTo(0.5, 0.28);
    arrow.lineTo(0.67, 0.45);
    canvas.stroke(arrow);
}

void drawClock(const UnitCanvas &canvas)
{
    QPainterPath clock = ring();
    clock.moveTo(0.5, 0.24);
    clock.lineTo(0.5, 0.5);
    clock.lineTo(0.68, 0.6);
    canvas.stroke(clock);
}

// Bars of a sound wave: a record being processed.
void drawWaveform(const UnitCanvas &canvas)
{
    QPainterPath bars;
    // Bar heights from left to right, each centred on y 0.5, so 0.76 spans 0.12 to 0.88. Six bars
    // spaced by 0.152 run from x 0.12 to 0.88; another bar would need a smaller spacing to stay on
    // the square.
    constexpr std::array heights {0.2, 0.5, 0.76, 0.44, 0.62, 0.3};
    for (std::size_t index = 0; index < heights.size(); ++index) {
        const qreal x = 0.12 + 0.152 * qreal(index);
        bars.addPath(segment({x, 0.5 - heights[index] / 2}, {x, 0.5 + heights[index] / 2}));
    }
    canvas.stroke(bars);
}

void drawPlayFill(const UnitCanvas &canvas)
{
    QPainterPath triangle({0.24, 0.12});
    triangle.lineTo(0.86, 0.5);
    triangle.lineTo(0.24, 0.88);
    triangle.closeSubpath();
    canvas.fill(triangle);
}

void drawPauseFill(const UnitCanvas &canvas)
{
    QPainterPath bars;
    bars.addRoundedRect(QRectF(0.22, 0.14, 0.2, 0.72), 0.05, 0.05);
    bars.addRoundedRect(QRectF(0.58, 0.14, 0.2, 0.72), 0.05, 0.05);
    canvas.fill(bars);
}

// A figure with open arms in a circle: the Accessibility permission.
void drawAccessibility(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    QPainterPath figure = dot({0.5, 0.27}, 0.07);
    canvas.fill(figure);
    QPainterPath body = segment({0.26, 0.4}, {0.74, 0.4});
    body.addPath(segment({0.5, 0.4}, {0.5, 0.58}));
    body.moveTo(0.36, 0.78);
    body.lineTo(0.5, 0.58);
    body.lineTo(0.64, 0.78);
    canvas.stroke(body);
}

void drawCheckmarkCircleFill(const UnitCanvas &canvas)
{
    QPainterPath tick({0.3, 0.52});
    tick.lineTo(0.45, 0.67);
    tick.lineTo(0.71, 0.35);
    // The tick is cut a little thicker than a normal stroke, 1.2 times the canvas's width.
    canvas.fill(dot({0.5, 0.5}, 0.46)
                    .subtracted(QPainterPathStroker(QPen(Qt::black, canvas.line * 1.2,
                                                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                                    .createStroke(tick)));
}

// A tray with an arrow into it or out of it: importing and exporting.
void drawSquareAndArrow(const UnitCanvas &canvas, bool down)
{
    QPainterPath tray({0.34, 0.38});
    tray.lineTo(0.2, 0.38);
    tray.lineTo(0.2, 0.9);
    tray.lineTo(0.8, 0.9);
    tray.lineTo(0.8, 0.38);
    tray.lineTo(0.66, 0.38);
    tray.addPath(segment({0.5, 0.08}, {0.5, 0.64}));
    // The shaft is the same for both directions and only the head moves. Its wings end 0.14 behind
    // the tip either way: 0.5 against 0.64 pointing down, 0.22 against 0.08 pointing up.
    const qreal tip = down ? 0.64 : 0.08;
    const qreal wing = down ? 0.5 : 0.22;
    tray.addPath(segment({0.36, wing}, {0.5, tip}));
    tray.addPath(segment({0.64, wing}, {0.5, tip}));
    canvas.stroke(tray);
}

void drawSquareAndArrowDown(const UnitCanvas &canvas)
{
    drawSquareAndArrow(canvas, true);
}

void drawSquareAndArrowUp(const UnitCanvas &canvas)
{
    drawSquareAndArrow(canvas, false);
}

// A cloud struck through: working from the copy on this computer.
void drawCloudSlash(const UnitCanvas &canvas)
{
    QPainterPath cloud;
    cloud.addEllipse(QRectF(0.1, 0.42, 0.3, 0.3));
    cloud.addEllipse(QRectF(0.26, 0.24, 0.4, 0.4));
    cloud.addEllipse(QRectF(0.56, 0.4, 0.32, 0.32));
    cloud.addRect(QRectF(0.25, 0.52, 0.5, 0.2));
    // Merges the overlapping shapes into a single outline; without this the stroke would also show
    // the edges inside the cloud. The slash is added afterwards because simplifying works on
    // areas, and a bare line has none.
    cloud = cloud.simplified();
    cloud.addPath(segment({0.14, 0.14}, {0.86, 0.86}));
    canvas.stroke(cloud);
}

// A bin with a lid and a handle, symmetric about the middle: the plain symbol and the one cut
// out of a disc draw it in their own proportions.
struct BinOutline
{
    // The heights of the handle's top, the lid and the floor.
    qreal handleTop;
    qreal lid;
    qreal floor;
    // The left ends of the lid, the handle's foot, the handle's top, the rim and the floor; the
    // right ends mirror them.
    qreal lidLeft;
    qreal handleFootLeft;
    qreal handleTopLeft;
    qreal rimLeft;
    qreal floorLeft;

    QPainterPath path() const
    {
        // Mirrors an x about the middle: a lid starting at 0.14 ends at 0.86. The heights are not
        // mirrored and are expected to grow from handleTop through lid to floor, as y runs
        // downwards.
        const auto right = [](qreal left) { return 1 - left; };
        QPainterPath bin = segment({lidLeft, lid}, {right(lidLeft), lid});
        bin.moveTo(handleFootLeft, lid);
        bin.lineTo(handleTopLeft, handleTop);
        bin.lineTo(right(handleTopLeft), handleTop);
        bin.lineTo(right(handleFootLeft), lid);
        bin.moveTo(rimLeft, lid);
        bin.lineTo(floorLeft, floor);
        bin.lineTo(right(floorLeft), floor);
        bin.lineTo(right(rimLeft), lid);
        return bin;
    }
};

// A bin with a lid: deleting.
void drawTrash(const UnitCanvas &canvas)
{
    // Designated initialisers have to follow the order in which the fields are declared, so
    // reordering the struct means reordering both bins.
    QPainterPath bin = BinOutline {
        .handleTop = 0.12,
        .lid = 0.24,
        .floor = 0.9,
        .lidLeft = 0.14,
        .handleFootLeft = 0.38,
        .handleTopLeft = 0.4,
        .rimLeft = 0.24,
        .floorLeft = 0.3,
    }.path();
    bin.addPath(segment({0.43, 0.4}, {0.43, 0.74}));
    bin.addPath(segment({0.57, 0.4}, {0.57, 0.74}));
    canvas.stroke(bin);
}

// The bin cut out of a filled disc: deleting the account.
void drawTrashCircleFill(const UnitCanvas &canvas)
{
    // Sized to stay within the disc: the lid's end (0.3, 0.34) is about 0.26 from the centre, so
    // even with the stroke's thickness the cut does not reach the rim at 0.46.
    const QPainterPath bin = BinOutline {
        .handleTop = 0.27,
        .lid = 0.34,
        .floor = 0.73,
        .lidLeft = 0.3,
        .handleFootLeft = 0.44,
        .handleTopLeft = 0.45,
        .rimLeft = 0.36,
        .floorLeft = 0.39,
    }.path();
    const QPainterPath cut = QPainterPathStroker(
        QPen(Qt::black, canvas.line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin))
                                 .createStroke(bin);
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(cut));
}

// A drive with a struck-out badge at its corner: data removed from the servers.
void drawExternalDriveBadgeXmark(const UnitCanvas &canvas)
{
    QPainterPath drive;
    drive.addRoundedRect(QRectF(0.06, 0.3, 0.7, 0.36), 0.08, 0.08);
    drive.addPath(segment({0.06, 0.5}, {0.76, 0.5}));
    canvas.stroke(drive);
    canvas.fill(dot({0.62, 0.58}, 0.035));
    QPainterPath cross = segment({0.7, 0.7}, {0.9, 0.9});
    cross.addPath(segment({0.9, 0.7}, {0.7, 0.9}));
    const QPainterPath badge = dot({0.8, 0.8}, 0.17);
    canvas.fill(badge.subtracted(
        QPainterPathStroker(QPen(Qt::black, canvas.line * 0.8, Qt::SolidLine, Qt::RoundCap))
            .createStroke(cross)));
}

// The letters "abc": a term of the vocabulary.
void drawTextFormatAbc(const UnitCanvas &canvas)
{
    QFont font;
    font.setPixelSize(100);
    // The letters have no stroke to widen, so the weight is chosen from the line width instead. A
    // medium font gives 0.085 and keeps Medium; a demi-bold one gives 0.0925 and switches to
    // DemiBold.
    font.setWeight(canvas.line > 0.09 ? QFont::DemiBold : QFont::Medium);
    QPainterPath letters;
    letters.addText(0, 0, font, u"abc"_s);
    const QRectF bounds = letters.boundingRect();
    QTransform fit;
    // The pixel size of 100 is only a drawing size; this factor brings the word to a width of
    // 0.92. Letters measuring 184 across would be scaled by 0.005, and the height follows in
    // proportion.
    const qreal scale = 0.92 / bounds.width();
    // The steps take effect in reverse order: the letters' centre is moved to the origin, then
    // scaled, then placed in the middle of the square. Swapping them would scale the offset too.
    fit.translate(0.5, 0.5);
    fit.scale(scale, scale);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    canvas.fill(fit.map(letters));
}

// Three sliders, each a track with a round knob: the general settings.
void drawSliderHorizontal3(const UnitCanvas &canvas)
{
    // Each pair holds the track's height first and the knob's x second, as the names in the loop
    // show.
    constexpr std::array knobs {
        std::pair {0.2, 0.34}, std::pair {0.5, 0.68}, std::pair {0.8, 0.42}};
    for (const auto &[y, x] : knobs) {
        canvas.stroke(segment({0.08, y}, {0.92, y}));
        canvas.fill(dot({x, y}, 0.1));
    }
}

// A loudspeaker with two sound waves.
void drawSpeakerWave2(const UnitCanvas &canvas)
{
    QPainterPath speaker({0.06, 0.38});
    speaker.lineTo(0.22, 0.38);
    speaker.lineTo(0.44, 0.18);
    speaker.lineTo(0.44, 0.82);
    speaker.lineTo(0.22, 0.62);
    speaker.lineTo(0.06, 0.62);
    speaker.closeSubpath();
    canvas.fill(speaker);
    QPainterPath waves;
    // Both waves are arcs from 50 degrees above three o'clock to 50 below it, so they open towards
    // the speaker on the left. Each begins with arcMoveTo, which keeps arcTo from joining it to
    // the previous point by a line.
    waves.arcMoveTo(QRectF(0.36, 0.3, 0.3, 0.4), 50);
    waves.arcTo(QRectF(0.36, 0.3, 0.3, 0.4), 50, -100);
    waves.arcMoveTo(QRectF(0.36, 0.12, 0.56, 0.76), 50);
    waves.arcTo(QRectF(0.36, 0.12, 0.56, 0.76), 50, -100);
    canvas.stroke(waves);
}

constexpr PenStep chevronUpChevronDown[] {
    {Pen::move, 0.3, 0.38},
    {Pen::line, 0.5, 0.18},
    {Pen::line, 0.7, 0.38},
    {Pen::move, 0.3, 0.62},
    {Pen::line, 0.5, 0.82},
    {Pen::line, 0.7, 0.62},
};

constexpr PenStep plus[] {
    {Pen::move, 0.5, 0.16},
    {Pen::line, 0.5, 0.84},
    {Pen::move, 0.16, 0.5},
    {Pen::line, 0.84, 0.5},
};

void drawCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
}

void drawLock(const UnitCanvas &canvas)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.2, 0.44, 0.6, 0.46), 0.08, 0.08);
    canvas.fill(body);
    // The shackle's legs end at 0.46, slightly inside the body that starts at 0.44, so no gap
    // shows between them.
    QPainterPath shackle({0.32, 0.46});
    shackle.lineTo(0.32, 0.32);
    shackle.arcTo(QRectF(0.32, 0.12, 0.36, 0.36), 180, -180);
    shackle.lineTo(0.68, 0.46);
    canvas.stroke(shackle);
}

// A square open at one corner, with an arrow leaving through it: the Escape key.
constexpr PenStep escape[] {
    {Pen::move, 0.5, 0.12},
    {Pen::line, 0.88, 0.12},
    {Pen::line, 0.88, 0.88},
    {Pen::line, 0.12, 0.88},
    {Pen::line, 0.12, 0.5},
    {Pen::move, 0.62, 0.62},
    {Pen::line, 0.2, 0.2},
    {Pen::move, 0.2, 0.46},
    {Pen::line, 0.2, 0.2},
    {Pen::line, 0.46, 0.2},
};

using Drawing = void (*)(const UnitCanvas &);

struct Symbol
{
    // A string literal, compared in full by symbolNamed; a variant such as ".fill" is an entry of
    // its own and is not derived from the plain name.
    const char16_t *name;
    Drawing drawing;
    // Has a variant for the scripts written right to left: the drawing mirrored, so that its
    // lines of text start on the right and its arrow points the way those scripts lead.
    bool rightToLeftVariant = false;
};

// The lookup takes the first match, so a second entry with the same name would not be reached. Two
// names may share a drawing, as "laptopcomputer" and "macbook" do.
constexpr std::array symbols {
    Symbol {u"xmark", &strokeSteps<xmark>},
    Symbol {u"checkmark", &strokeSteps<checkmark>},
    Symbol {u"mic.fill", &drawMicFill},
    Symbol {u"exclamationmark.circle.fill", &drawExclamationCircleFill},
    Symbol {u"exclamationmark.circle", &drawExclamationCircle},
    Symbol {u"sparkles", &drawSparkles},
    Symbol {u"chevron.right", &strokeSteps<chevronRight>, true},
    Symbol {u"chevron.down", &strokeSteps<chevronDown>},
    Symbol {u"exclamationmark.triangle", &drawExclamationTriangle},
    Symbol {u"info.circle", &drawInfoCircle},
    Symbol {u"house", &strokeSteps<house>},
    Symbol {u"waveform.path.ecg.text", &strokeSteps<waveformPathText>, true},
    Symbol {u"translate", &drawTranslate},
    Symbol {u"text.book.closed", &drawBookClosed},
    Symbol {u"clock.arrow.circlepath", &drawClockArrowCirclepath},
    Symbol {u"g.circle.fill", &drawGCircleFill},
    Symbol {u"apple.logo", &drawAppleLogo},
    Symbol {u"envelope", &drawEnvelope},
    Symbol {u"envelope.fill", &drawEnvelopeFill},
    Symbol {u"arrow.up.right", &strokeSteps<arrowUpRight>},
    Symbol {u"safari", &drawSafari},
    Symbol {u"gearshape", &drawGearshape},
    Symbol {u"questionmark.circle", &drawQuestionmarkCircle},
    Symbol {u"rectangle.portrait.and.arrow.right", &strokeSteps<rectanglePortraitArrowRight>, true},
    Symbol {u"keyboard", &drawKeyboard},
    Symbol {u"person.crop.circle", &drawPersonCropCircle},
    Symbol {u"doc.text", &drawDocText, true},
    Symbol {u"doc.richtext", &drawDocRichtext, true},
    Symbol {u"photo", &drawPhoto},
    Symbol {u"paperclip", &drawPaperclip},
    Symbol {u"ellipsis", &drawEllipsis},
    Symbol {u"exclamationmark.triangle.fill", &drawExclamationTriangleFill},
    Symbol {u"lock.shield.fill", &drawLockShieldFill},
    Symbol {u"lock.shield", &drawLockShield},
    Symbol {u"magnifyingglass", &drawMagnifyingGlass},
    Symbol {u"xmark.circle.fill", &drawXmarkCircleFill},
    Symbol {u"character.bubble", &drawCharacterBubble},
    Symbol {u"laptopcomputer", &drawLaptopComputer},
    Symbol {u"macbook", &drawLaptopComputer},
    Symbol {u"arrow.up.circle", &drawArrowUpCircle},
    Symbol {u"clock", &drawClock},
    Symbol {u"waveform", &drawWaveform},
    Symbol {u"play.fill", &drawPlayFill},
    Symbol {u"pause.fill", &drawPauseFill},
    Symbol {u"accessibility", &drawAccessibility},
    Symbol {u"checkmark.circle.fill", &drawCheckmarkCircleFill},
    Symbol {u"square.and.arrow.down", &drawSquareAndArrowDown},
    Symbol {u"square.and.arrow.up", &drawSquareAndArrowUp},
    Symbol {u"icloud.slash", &drawCloudSlash},
    Symbol {u"trash", &drawTrash},
    Symbol {u"trash.circle.fill", &drawTrashCircleFill},
    Symbol {u"externaldrive.badge.xmark", &drawExternalDriveBadgeXmark},
    Symbol {u"textformat.abc", &drawTextFormatAbc},
    Symbol {u"slider.horizontal.3", &drawSliderHorizontal3},
    Symbol {u"speaker.wave.2", &drawSpeakerWave2, true},
    Symbol {u"chevron.up.chevron.down", &strokeSteps<chevronUpChevronDown>},
    Symbol {u"plus", &strokeSteps<plus>},
    Symbol {u"circle", &drawCircle},
    Symbol {u"lock", &drawLock},
    Symbol {u"escape", &strokeSteps<escape>},
};

// Returns a pointer into the constant table, which stays valid for the whole run, or null for an
// unknown name. The match is exact and respects case.
const Symbol *symbolNamed(QStringView name)
{
    const auto found = std::find_if(symbols.begin(), symbols.end(),
        [name](const Symbol &symbol) { return QStringView(symbol.name) == name; });
    return found == symbols.end() ? nullptr : &*found;
}

// Stroke width on the unit square: heavier weights draw heavier lines, as glyphs do.
qreal unitLineWidth(const QFont &font)
{
    // Zero at Normal and one at Bold, giving 0.07 and 0.115. Light is below zero and gives 0.055.
    // The clamp acts at the ends: Thin would come to 0.025 and is raised to 0.05, Black would come
    // to 0.145 and is lowered to 0.13.
    const qreal heavier = (font.weight() - QFont::Normal) / qreal(QFont::Bold - QFont::Normal);
    return std::clamp(0.07 + 0.045 * heavier, 0.05, 0.13);
}

} // namespace

// Uses the same lookup as draw, so a name that passes here is one that draw has a drawing for.
bool SymbolImage::isKnown(QStringView name)
{
    return symbolNamed(name) != nullptr;
}

QSizeF SymbolImage::size(const QFont &font)
{
    // A font sized in points reports a pixel size of -1, so its points are converted at 96 to the
    // inch: 12 points give a side of 16.
    const qreal side = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return {side, side};
}

void SymbolImage::draw(QPainter &painter, QStringView name, const QRectF &box, const QColor &colour,
    const QFont &font, const QLocale &locale)
{
    const Symbol *symbol = symbolNamed(name);
    // An unknown name draws nothing and leaves the painter untouched, as the state has not been
    // saved yet.
    if (!symbol)
        return;
    const QSizeF symbolSize = size(font);
    // The font sets the size and the box can only shrink it: a 16 pixel font in a box of 40 by 12
    // gives a side of 12, centred in the box by the translation below. A larger box does not
    // enlarge the symbol.
    const qreal side = std::min({symbolSize.width(), box.width(), box.height()});
    // Paired with the restore at the end, so the caller gets back its own pen, brush, render hint
    // and transform, which the drawings change freely.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side, side);
    // Mirrors within the unit square, sending x to 1 - x, so the tip of "chevron.right" moves from
    // 0.68 to 0.32. It comes after the scaling so that the shift of 1 means one whole side.
    // Entries without the variant keep their direction in every locale.
    if (symbol->rightToLeftVariant && locale.textDirection() == Qt::RightToLeft) {
        painter.translate(1, 0);
        painter.scale(-1, 1);
    }
    symbol->drawing(UnitCanvas {painter, colour, unitLineWidth(font)});
    painter.restore();
}

QIcon SymbolImage::icon(
    QStringView name, const QColor &colour, const QFont &font, const QLocale &locale)
{
    // Without an application object there is no ratio to ask for, so one device pixel per unit is
    // assumed.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1;
    const QSizeF side = size(font);
    // The pixmap is allocated in device pixels, while the ratio set next lets the painter go on in
    // logical units: a side of 16 at ratio 2 gives 32 by 32 pixels, still drawn as 16 by 16.
    QPixmap pixmap((side * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined contents, so it is cleared before painting. An unknown
    // name therefore yields a fully transparent icon of the usual size.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, name, QRectF(QPointF(), side), colour, font, locale);
    // Painting is finished before the pixmap is handed to the icon. The colour and mirroring are
    // now fixed in its pixels, so a change of colour, font or locale needs a new icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace Quillo
