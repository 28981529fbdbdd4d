#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"

#include "Views/PageBlocks/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

namespace Quillo::MainPageScrollViewConfiguration {

namespace {

constexpr char overlayProperty[] = "quilloOverlayScrollBars";

} // namespace

void apply(QAbstractScrollArea &area)
{
    if (area.property(overlayProperty).toBool())
        return;
    area.setProperty(overlayProperty, true);
    // Its scroll bars come and go: screen readers read it through an element that bears it.
    installScrollAreaAccessibility();
    // The bars and the area's layout take the style's new answers.
    for (QScrollBar *bar : {area.horizontalScrollBar(), area.verticalScrollBar()}) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(bar, &change);
    }
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(&area, &change);
}

bool isApplied(const QWidget *widget)
{
    // A scroll bar sits in a container inside its area: the nearest area is the one it scrolls.
    for (const QWidget *ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(ancestor))
            return area->property(overlayProperty).toBool();
    }
    return false;
}

} // namespace Quillo::MainPageScrollViewConfiguration
