/*
 * Paints a capsule with centred status text and a light band sweeping across it. Each tick of the
 * shared FrameTicker repaints the widget, and the band's place is worked out from the ticker's
 * time during painting, so no animation state is kept here. The setters store a value and request
 * a repaint when it differs.
 */
#include "Panels/ProcessingPill.h"

#include "Panels/FrameTicker.h"
#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Quillo {

namespace {

constexpr qreal bandWidthFraction = 0.72;
constexpr qreal processingOutlineOpacity = 0.40;
constexpr qreal textMargin = 4;

const QFont &pillFont()
{
    static const QFont font = MainPageTypography::systemFont(16, QFont::DemiBold);
    return font;
}

} // namespace

double ProcessingPill::sweepPosition(double time)
{
    // fmod keeps the sign of `time`, so a negative time needs the extra turn: -0.31 s gives -0.2,
    // which becomes 0.8.
    const double position = std::fmod(time, sweepPeriod) / sweepPeriod;
    return position < 0 ? position + 1 : position;
}

QRectF ProcessingPill::band(const QRectF &shape, double position)
{
    const qreal width = shape.width();
    // For a pill 100 wide the band is 72 wide and its shift runs from -72 to 100, so it enters and
    // leaves completely; at 0.5 the shift is 14, leaving 14 on either side.
    const qreal shift = position * (1 + bandWidthFraction) * width - bandWidthFraction * width;
    return {shape.left() + shift, shape.top(), bandWidthFraction * width, shape.height()};
}

qreal ProcessingPill::fittingShapeWidth(const QString &text, qreal minimum)
{
    // Rounded up before the margins are added: an advance of 60.2 gives 61 + 8 = 69.
    return std::max(
        minimum, std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text)) + 2 * textMargin);
}

ProcessingPill::ProcessingPill(const FrameTicker &ticker, QWidget *parent)
    : QWidget(parent), ticker(ticker)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Painted within the tick, without another turn of the event loop for every frame.
    connect(&ticker, &FrameTicker::tick, this, qOverload<>(&QWidget::repaint));
}

void ProcessingPill::setText(const QString &text)
{
    if (statusText == text)
        return;
    statusText = text;
    setAccessibleName(text);
    update();
}

void ProcessingPill::setShapeWidth(qreal width)
{
    if (shapeWidth == width)
        return;
    shapeWidth = width;
    update();
}

void ProcessingPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape
        = VoiceBarSurface::centred(QRectF(rect()), {shapeWidth, VoiceBarSurface::pillHeight});
    VoiceBarSurface::paintCapsule(painter, shape, processingOutlineOpacity);

    // The band runs from the leading edge, so it sweeps right to left in a right-to-left layout.
    QRectF sweep = band(shape, sweepPosition(ticker.time()));
    if (layoutDirection() == Qt::RightToLeft)
        sweep.moveRight(shape.right() - (sweep.left() - shape.left()));
    QLinearGradient gradient(sweep.topLeft(), sweep.topRight());
    // The faint 0.02 end trails and the 0.08 end leads, so the stops swap when the band travels
    // the other way.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    gradient.setColorAt(mirrored ? 1 : 0, VoiceBarSurface::white(0.02));
    gradient.setColorAt(0.5, VoiceBarSurface::white(0.18));
    gradient.setColorAt(mirrored ? 0 : 1, VoiceBarSurface::white(0.08));
    if (clipShape != shape) {
        clipShape = shape;
        clipCapsule = QPainterPath();
        clipCapsule.addRoundedRect(
            shape, VoiceBarSurface::pillHeight / 2, VoiceBarSurface::pillHeight / 2);
    }
    painter.setClipPath(clipCapsule);
    painter.fillRect(sweep, gradient);
    // The clip is for the band; the text is drawn without it.
    painter.setClipping(false);

    painter.setFont(pillFont());
    painter.setPen(VoiceBarSurface::white(0.52));
    painter.drawText(shape, Qt::AlignCenter, statusText);
}

} // namespace Quillo
