#include "Views/PageBlocks/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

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
    QPainter &painter;
    QColor colour;
    qreal line;

    void stroke(const QPainterPath &path) const
    {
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
    return dot({0.5, 0.5}, 0.44);
}

// Symbols of straight strokes alone are tables of pen steps: a line starts at each move and runs
// through the points that follow it.
enum class Pen { move, line };

struct PenStep
{
    Pen pen;
    qreal x;
    qreal y;
};

template<const auto &steps>
void strokeSteps(const UnitCanvas &canvas)
{
    QPainterPath path;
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
    path.addRoundedRect(
        QRectF(0.5 - width / 2, top, width, bottom - top - 0.16), width / 2, width / 2);
    path.addPath(dot({0.5, bottom - width / 2}, width * 0.6));
    return path;
}

void drawMicFill(const UnitCanvas &canvas)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.34, 0.06, 0.32, 0.56), 0.16, 0.16);
    canvas.fill(body);
    QPainterPath stand({0.2, 0.44});
    stand.arcTo(QRectF(0.2, 0.16, 0.6, 0.58), 180, 180);
    stand.addPath(segment({0.5, 0.75}, {0.5, 0.92}));
    stand.addPath(segment({0.32, 0.92}, {0.68, 0.92}));
    canvas.stroke(stand);
}

void drawExclamationCircleFill(const UnitCanvas &canvas)
{
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(exclamation(0.22, 0.8, 0.12)));
}

void drawExclamationTriangle(const UnitCanvas &canvas)
{
    QPainterPath triangle({0.5, 0.1});
    triangle.lineTo(0.93, 0.86);
    triangle.lineTo(0.07, 0.86);
    triangle.closeSubpath();
    canvas.stroke(triangle);
    canvas.fill(exclamation(0.36, 0.77, canvas.line));
}

void drawInfoCircle(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
    canvas.stroke(segment({0.5, 0.46}, {0.5, 0.72}));
    canvas.fill(dot({0.5, 0.3}, canvas.line * 0.7));
}

// Two script signs: the translation page.
void drawTranslate(const UnitCanvas &canvas)
{
    QPainterPath first = segment({0.08, 0.2}, {0.5, 0.2});
    first.addPath(segment({0.29, 0.1}, {0.29, 0.2}));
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
    path.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 150, -300);
    path.addPath(segment({0.5, 0.3}, {0.5, 0.52}));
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
    g.arcTo(QRectF(0.28, 0.28, 0.44, 0.44), 40, 280);
    g.lineTo(0.72, 0.5);
    g.lineTo(0.52, 0.5);
    const QPainterPath letter = QPainterPathStroker(
        QPen(Qt::black, canvas.line * 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin))
                                    .createStroke(g);
    canvas.fill(dot({0.5, 0.5}, 0.46).subtracted(letter));
}

void drawAppleLogo(const UnitCanvas &canvas)
{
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
    const QPainterPath flap
        = QPainterPathStroker(QPen(Qt::black, canvas.line * 0.8)).createStroke(envelopeFlap());
    canvas.fill(envelopeOutline().subtracted(flap));
}

// A compass: the browser.
void drawSafari(const UnitCanvas &canvas)
{
    canvas.stroke(ring());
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
    shoulders.arcTo(QRectF(0.24, 0.6, 0.52, 0.4), 160, -140);
    canvas.stroke(shoulders);
}

using Drawing = void (*)(const UnitCanvas &);

struct Symbol
{
    const char16_t *name;
    Drawing drawing;
    // Has a variant for the scripts written right to left: the drawing mirrored, so that its
    // lines of text start on the right and its arrow points the way those scripts lead.
    bool rightToLeftVariant = false;
};

constexpr std::array symbols {
    Symbol {u"xmark", &strokeSteps<xmark>},
    Symbol {u"checkmark", &strokeSteps<checkmark>},
    Symbol {u"mic.fill", &drawMicFill},
    Symbol {u"exclamationmark.circle.fill", &drawExclamationCircleFill},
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
};

const Symbol *symbolNamed(QStringView name)
{
    const auto found = std::find_if(symbols.begin(), symbols.end(),
        [name](const Symbol &symbol) { return QStringView(symbol.name) == name; });
    return found == symbols.end() ? nullptr : &*found;
}

// Stroke width on the unit square: heavier weights draw heavier lines, as glyphs do.
qreal unitLineWidth(const QFont &font)
{
    const qreal heavier = (font.weight() - QFont::Normal) / qreal(QFont::Bold - QFont::Normal);
    return std::clamp(0.07 + 0.045 * heavier, 0.05, 0.13);
}

} // namespace

bool SymbolImage::isKnown(QStringView name)
{
    return symbolNamed(name) != nullptr;
}

QSizeF SymbolImage::size(const QFont &font)
{
    const qreal side = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return {side, side};
}

void SymbolImage::draw(QPainter &painter, QStringView name, const QRectF &box, const QColor &colour,
    const QFont &font, const QLocale &locale)
{
    const Symbol *symbol = symbolNamed(name);
    if (!symbol)
        return;
    const QSizeF symbolSize = size(font);
    const qreal side = std::min({symbolSize.width(), box.width(), box.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side, side);
    if (symbol->rightToLeftVariant && locale.textDirection() == Qt::RightToLeft) {
        painter.translate(1, 0);
        painter.scale(-1, 1);
    }
    symbol->drawing(UnitCanvas {painter, colour, unitLineWidth(font)});
    painter.restore();
}

} // namespace Quillo
