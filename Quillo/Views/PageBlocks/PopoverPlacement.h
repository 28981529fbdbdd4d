#pragma once

#include <QRect>
#include <QSize>

namespace Quillo {

// Where a popover of `size` opens next to the button at `anchor` (both in screen coordinates):
// below the button, or above it when the screen's `available` area has no room below; its
// trailing edge on the button's trailing edge, so that it grows towards the leading side (into
// the window) in either direction; and moved as little as needed to lie within `available`.
QRect popoverFrame(
    const QRect &anchor, QSize size, const QRect &available, Qt::LayoutDirection direction);

} // namespace Quillo
