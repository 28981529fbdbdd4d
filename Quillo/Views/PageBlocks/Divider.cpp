/*
 * Builds a plain frame line and colours it from the parent's palette as it is at the call, so
 * `parent` must not be null.
 */
#include "Views/PageBlocks/Divider.h"

#include "Views/PageBlocks/MainPageColors.h"

#include <QFrame>

namespace Quillo {

QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    setMainPageForeground(*line, parent->palette().color(QPalette::Mid));
    return line;
}

} // namespace Quillo
