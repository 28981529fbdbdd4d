/*
 * Animates a ring of spokes with a timer that advances the frame number and requests a repaint.
 * The timer runs between the show and hide events, and the frame number survives hiding, so the
 * next showing resumes where it stopped. The static draw needs no widget, only a painter and a
 * frame.
 */
#include "Views/PageBlocks/ActivityIndicator.h"

#include <QPainter>
#include <QTimer>

namespace Quillo {

ActivityIndicator::ActivityIndicator(int side, QWidget *parent)
    : QWidget(parent), timer(new QTimer(this))
{
    setFixedSize(side, side);
    timer->setInterval(stepMilliseconds);
    connect(timer, &QTimer::timeout, this, [this] {
        // Wraps from 11 to 0; at 80 ms a frame, a turn takes 960 ms.
        step = (step + 1) % steps;
        update();
    });
}

void ActivityIndicator::draw(QPainter &painter, const QRectF &box, const QColor &colour, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, each spoke is the same upward line, and the rotation of 30
    // degrees adds up from one to the next.
    painter.translate(box.center());
    const qreal radius = std::min(box.width(), box.height()) / 2;
    for (int spoke = 0; spoke < steps; ++spoke) {
        // The spoke at the current step is darkest; the ones behind it fade.
        QColor shade = colour;
        shade.setAlphaF(float(0.25 + 0.75 * ((spoke + steps - step) % steps) / qreal(steps - 1)));
        painter.setPen(QPen(shade, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / steps);
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, QRectF(rect()), palette().color(QPalette::WindowText), step);
}

void ActivityIndicator::showEvent(QShowEvent *event)
{
    timer->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent *event)
{
    timer->stop();
    QWidget::hideEvent(event);
}

} // namespace Quillo
