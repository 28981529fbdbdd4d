/*
 * Computes the panel's frame and size limits from a screen's available area; initialFrame centres
 * the frame and leaves the limits to clamped.
 */
#include "Ask/AskPanel/AskResultPanelGeometry.h"

#include <algorithm>

namespace Quillo {

namespace {

QRect inner(const QRect &available)
{
    const int m = AskResultPanelGeometry::margin;
    return available.adjusted(m, m, -m, -m);
}

} // namespace

QRect AskResultPanelGeometry::initialFrame(const QRect &available)
{
    // On an area of 1920 × 1040 at the origin this gives x = 680 and y = 280.
    const QPoint topLeft(available.x() + (available.width() - initialSize.width()) / 2,
        available.y() + (available.height() - initialSize.height()) / 2);
    return clamped({topLeft, initialSize}, available);
}

QRect AskResultPanelGeometry::clamped(const QRect &frame, const QRect &available)
{
    const QRect area = inner(available);
    // The outer min lets the area win: 400 wide leaves 368 inside the margins, so the width is 368
    // and not 420.
    const int width = std::min(area.width(), std::max(frame.width(), minimumSize.width()));
    const int height = std::min(area.height(), std::max(frame.height(), minimumSize.height()));
    // The size must be settled first, since the furthest position depends on it: with 1000
    // available, a 560 wide frame at x = 700 moves to 16 + 968 - 560 = 424.
    const int x = std::min(area.x() + area.width() - width, std::max(area.x(), frame.x()));
    const int y = std::min(area.y() + area.height() - height, std::max(area.y(), frame.y()));
    return {x, y, width, height};
}

QSize AskResultPanelGeometry::minimumSizeFor(const QRect &available)
{
    const QSize largest = maximumSizeFor(available);
    return {std::min(largest.width(), minimumSize.width()),
        std::min(largest.height(), minimumSize.height())};
}

QSize AskResultPanelGeometry::maximumSizeFor(const QRect &available)
{
    return {available.width() - 2 * margin, available.height() - 2 * margin};
}

} // namespace Quillo
