#include "Views/PageBlocks/SubtleFillPanel.h"

#include "Views/PageBlocks/MainPageColors.h"

#include <QPainter>

namespace Quillo {

void SubtleFillPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mainPageSubtleFill());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace Quillo
