#include "Views/PageBlocks/ScrollAreaFollowsContent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace Quillo {

void ScrollAreaFollowsContent::keep(QScrollArea &area)
{
    new ScrollAreaFollowsContent(area);
}

ScrollAreaFollowsContent::ScrollAreaFollowsContent(QScrollArea &area)
    : QObject(&area)
    , area(area)
    , content(area.widget())
    , decidesVerticalBar(area.widgetResizable()
          && area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
          && area.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
{
    if (content)
        content->installEventFilter(this);
    if (decidesVerticalBar) {
        area.installEventFilter(this);
        settleVerticalBar();
    }
}

bool ScrollAreaFollowsContent::eventFilter(QObject *object, QEvent *event)
{
    // The content is told apart by the pointer kept, not asked of the area: the content still has
    // events while the area is destroyed, when it is no scroll area any more.
    if (object == content && event->type() == QEvent::LayoutRequest) {
        // The area lays its content out again once the content's layout has taken the change.
        QCoreApplication::postEvent(&area, new QEvent(QEvent::LayoutRequest));
        area.updateGeometry();
    } else if (object == &area
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        // Decided before the area places its content for the event.
        settleVerticalBar();
    }
    return QObject::eventFilter(object, event);
}

void ScrollAreaFollowsContent::settleVerticalBar()
{
    if (!content)
        return;
    QSize room = area.maximumViewportSize();
    if (area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        room.rwidth() += area.verticalScrollBar()->sizeHint().width();
    const int width = std::clamp(room.width(), content->minimumSizeHint().width(),
        std::max(content->minimumSizeHint().width(), content->maximumWidth()));
    const int needed = content->hasHeightForWidth()
        ? content->heightForWidth(width)
        : content->sizeHint().height();
    const bool scrolls = std::max(needed, content->minimumSizeHint().height()) > room.height();
    const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (area.verticalScrollBarPolicy() != policy)
        area.setVerticalScrollBarPolicy(policy);
}

} // namespace Quillo
