/*
 * Cuts the text to the current width at each paint, leaving the stored text whole, so a widened
 * label shows more of it again.
 */
#include "Views/PageBlocks/ElidedTextLabel.h"

#include <QPainter>
#include <QStyle>

namespace Quillo {

ElidedTextLabel::ElidedTextLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : QLabel(text, parent), mode(mode)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidedTextLabel::minimumSizeHint() const
{
    // No minimum width, so a layout may make the label narrower than its text.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    painter.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), leading)),
        fontMetrics().elidedText(text(), mode, width()));
}

} // namespace Quillo
