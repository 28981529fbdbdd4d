#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

namespace Quillo {

// Whether `widget` is shown whole: visible, inside its window, and inside the visible part of
// every scroll area it sits in.
inline bool liesInVisiblePart(const QWidget &widget)
{
    const QWidget *window = widget.window();
    const QRect place(widget.mapTo(window, QPoint()), widget.size());
    if (!widget.isVisible() || !window->rect().contains(place))
        return false;
    for (const QWidget *ancestor = widget.parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(ancestor);
        if (!area || !area->viewport()->isAncestorOf(&widget))
            continue;
        const QWidget *viewport = area->viewport();
        if (!QRect(viewport->mapTo(window, QPoint()), viewport->size()).contains(place))
            return false;
    }
    return true;
}

} // namespace Quillo
