#pragma once

#include <QPainterPath>
#include <QWidget>

namespace Quillo {

class FrameTicker;

// A capsule with a status word ("Thinking…") over which a light band sweeps from left to right
// every 1.55 s; `width` × 34, centred in the widget.
class ProcessingPill : public QWidget
{
    Q_OBJECT

public:
    static constexpr double sweepPeriod = 1.55;

    // Where the band stands at animation time `time` (seconds): 0 up to, not including, 1.
    static double sweepPosition(double time);
    // The band over a pill `shape` at sweep position `position`: 0.72 of its width wide,
    // entirely left of the pill at 0 and centred on it at 0.5.
    static QRectF band(const QRectF &shape, double position);

    // The width of a pill that holds `text` with its margins, and is at least `minimum` wide.
    static qreal fittingShapeWidth(const QString &text, qreal minimum);

    explicit ProcessingPill(const FrameTicker &ticker, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setShapeWidth(qreal width);
    QString text() const { return statusText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const FrameTicker &ticker;
    QString statusText;
    qreal shapeWidth = 92;
    // The capsule the band is clipped to, made again only when the shape moves or changes size.
    QRectF clipShape;
    QPainterPath clipCapsule;
};

} // namespace Quillo
