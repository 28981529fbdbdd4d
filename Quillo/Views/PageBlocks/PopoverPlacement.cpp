#include "Views/PageBlocks/PopoverPlacement.h"

#include <algorithm>

namespace Quillo {

namespace {

// Between the button and the popover.
constexpr int gap = 4;

// `start` moved as little as needed for [start, start + length) to lie within [low, high); a
// length larger than the room starts at `low`.
int keptWithin(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

QRect popoverFrame(
    const QRect &anchor, QSize size, const QRect &available, Qt::LayoutDirection direction)
{
    const int below = anchor.y() + anchor.height() + gap;
    const int above = anchor.y() - gap - size.height();
    const bool fitsBelow = below + size.height() <= available.y() + available.height();
    const int top = fitsBelow || above < available.y() ? below : above;

    const int left
        = direction == Qt::RightToLeft ? anchor.x() : anchor.x() + anchor.width() - size.width();
    return {keptWithin(left, size.width(), available.x(), available.x() + available.width()),
        keptWithin(top, size.height(), available.y(), available.y() + available.height()),
        size.width(), size.height()};
}

} // namespace Quillo
