#pragma once

#include <QRect>
#include <QSize>

namespace Quillo {

// Where the Ask result panel's frame, title bar included, goes on a screen's available area:
// 560 × 480 at its centre, at least 420 × 280, and never closer than 16 to the area's edges. On an area too small for both,
// the area wins over the minimum size.
class AskResultPanelGeometry
{
public:
    AskResultPanelGeometry() = delete;

    static constexpr QSize initialSize {560, 480};
    static constexpr QSize minimumSize {420, 280};
    static constexpr int margin = 16;

    static QRect initialFrame(const QRect &available);
    // `frame` moved and shrunk into the area, and grown to the minimum size where it fits.
    static QRect clamped(const QRect &frame, const QRect &available);
    static QSize minimumSizeFor(const QRect &available);
    static QSize maximumSizeFor(const QRect &available);
};

} // namespace Quillo
