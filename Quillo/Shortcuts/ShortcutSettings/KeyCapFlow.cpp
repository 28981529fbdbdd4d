/*
 * Places layout items in rows that wrap at a given width. arrange() is pure geometry on sizes, and
 * arrangeItems() feeds it the sizes of the items. Both heightForWidth() and setGeometry() go
 * through arrangeItems(), so the height reported for a width matches the rows later placed in it.
 */
#include "Shortcuts/ShortcutSettings/KeyCapFlow.h"

#include <QWidget>

#include <algorithm>

namespace Quillo {

KeyCapFlow::KeyCapFlow(int spacing, QWidget *parent) : QLayout(parent), gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items given to addItem(), so it deletes those that takeAt() has not handed
// back.
KeyCapFlow::~KeyCapFlow()
{
    qDeleteAll(items);
}

KeyCapFlow::Arrangement KeyCapFlow::arrange(const QList<QSize> &sizes, int width, int spacing)
{
    Arrangement arrangement;
    int x = 0;
    int rowTop = 0;
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        // The x > 0 test keeps an item that fills the row from leaving an empty row above it. With
        // width 100 and spacing 5, widths 60 and 40 wrap (65 + 40 = 105), while 60 and 35 just
        // fit.
        if (x > 0 && x + size.width() > width) {
            rowTop += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        arrangement.frames.append(QRect(QPoint(x, rowTop), size));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    arrangement.height = sizes.isEmpty() ? 0 : rowTop + rowHeight;
    return arrangement;
}

KeyCapFlow::Arrangement KeyCapFlow::arrangeItems(int width) const
{
    QList<QSize> sizes;
    for (const QLayoutItem *item : items) {
        // The width is limited before the height is asked for, so a wrapping label reports its
        // height at the width it will really get.
        const int itemWidth = std::min(item->sizeHint().width(), width);
        const int itemHeight = item->hasHeightForWidth() ? item->heightForWidth(itemWidth)
                                                         : item->sizeHint().height();
        sizes.append(QSize(itemWidth, itemHeight));
    }
    return arrange(sizes, width, gap);
}

void KeyCapFlow::addItem(QLayoutItem *item)
{
    items.append(item);
}

int KeyCapFlow::count() const
{
    return int(items.size());
}

QLayoutItem *KeyCapFlow::itemAt(int index) const
{
    // QList::value() gives nullptr outside the list, as QLayout requires for an index without an
    // item.
    return items.value(index);
}

QLayoutItem *KeyCapFlow::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

QSize KeyCapFlow::sizeHint() const
{
    return {defaultWidth, heightForWidth(defaultWidth)};
}

QSize KeyCapFlow::minimumSize() const
{
    int widest = 0;
    for (const QLayoutItem *item : items)
        widest = std::max(widest, item->minimumSize().width());
    return {widest, 0};
}

Qt::Orientations KeyCapFlow::expandingDirections() const
{
    return {};
}

bool KeyCapFlow::hasHeightForWidth() const
{
    return true;
}

int KeyCapFlow::heightForWidth(int width) const
{
    return arrangeItems(width).height;
}

void KeyCapFlow::setGeometry(const QRect &bounds)
{
    QLayout::setGeometry(bounds);
    const Arrangement arrangement = arrangeItems(bounds.width());
    for (qsizetype index = 0; index < items.size(); ++index)
        items[index]->setGeometry(arrangement.frames[index].translated(bounds.topLeft()));
}

} // namespace Quillo
