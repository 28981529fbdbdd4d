#include "Views/PageBlocks/ScrollAreaFollowsContent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>

namespace Quillo {

void ScrollAreaFollowsContent::keep(QScrollArea &area)
{
    new ScrollAreaFollowsContent(area);
}

ScrollAreaFollowsContent::ScrollAreaFollowsContent(QScrollArea &area)
    : QObject(&area), area(area)
{
    if (QWidget *content = area.widget())
        content->installEventFilter(this);
}

bool ScrollAreaFollowsContent::eventFilter(QObject *object, QEvent *event)
{
    if (object == area.widget() && event->type() == QEvent::LayoutRequest) {
        // The area lays its content out again once the content's layout has taken the change.
        QCoreApplication::postEvent(&area, new QEvent(QEvent::LayoutRequest));
        area.updateGeometry();
    }
    return QObject::eventFilter(object, event);
}

} // namespace Quillo
