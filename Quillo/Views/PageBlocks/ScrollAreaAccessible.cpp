/*
 * Gives plain scroll areas an accessible element whose children are worked out afresh for each
 * request. Counting, fetching, indexing and hit testing all go through parts(), so they share one
 * order. A factory chooses the areas by class name and is installed once per process.
 */
#include "Views/PageBlocks/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

class ScrollAreaAccessible final : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area)
        : QAccessibleWidget(area, QAccessible::Client)
    { }

    int childCount() const override { return int(parts().size()); }

    QAccessibleInterface *child(int index) const override
    {
        // The index may come from an earlier count. With the viewport and one bar there were two
        // children; once the bar hides, index 1 meets a list of one and gets null.
        const QWidgetList shown = parts();
        return index >= 0 && index < shown.size()
            ? QAccessible::queryAccessibleInterface(shown[index])
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The cast below holds only for widgets; a widget that is not among the parts also gives
        // -1, from indexOf.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(parts().indexOf(static_cast<QWidget *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QAbstractScrollArea *area = scrollArea();
        if (!area->isVisible())
            return nullptr;
        // The point is in screen coordinates, so each part's rectangle is moved there before the
        // test.
        for (QWidget *part : parts()) {
            if (part->isVisible()
                && QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        }
        return nullptr;
    }

private:
    QAbstractScrollArea *scrollArea() const { return static_cast<QAbstractScrollArea *>(widget()); }

    // The viewport, the scroll bars' containers while the bars show, and the corner widget while
    // it shows, as Qt lists them.
    QWidgetList parts() const
    {
        QWidgetList shown;
        const QAbstractScrollArea *area = scrollArea();
        if (!area)
            return shown;
        if (QWidget *viewport = area->viewport())
            shown.append(viewport);
        for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            // The bar decides whether it counts, but its container is what gets listed.
            if (bar && bar->isVisible() && bar->parentWidget())
                shown.append(bar->parentWidget());
        }
        if (QWidget *corner = area->cornerWidget(); corner && corner->isVisible())
            shown.append(corner);
        return shown;
    }
};

// The plain scroll areas, for which Qt has no more particular element than its scroll area's.
QAccessibleInterface *scrollAreaAccessible(const QString &className, QObject *object)
{
    // Qt asks with the object's own class name first and then with those of its base classes, so a
    // subclass gets here only when no earlier name was answered.
    if (className != "QAbstractScrollArea"_L1 && className != "QScrollArea"_L1)
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

} // namespace

void installScrollAreaAccessibility()
{
    // A local static is initialized once, so calling this again adds no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(&scrollAreaAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Quillo
