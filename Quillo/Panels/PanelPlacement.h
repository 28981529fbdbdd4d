#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace Quillo {

// One display: its whole area and the part that panels may use (without docks and bars).
struct ScreenArea
{
    QRect frame;
    QRect visibleFrame;

    bool operator==(const ScreenArea &) const = default;
};

// Where the floating panels stand, in global coordinates (y down).
class PanelPlacement
{
public:
    PanelPlacement() = delete;

    // The displays of the desktop, and the primary one; empty without a display.
    static QList<ScreenArea> screens();
    static std::optional<ScreenArea> primaryScreen();

    // The usable area of the first display whose frame holds the pointer, else of the primary
    // display; none without displays.
    static std::optional<QRect> visibleFrameUnderPointer(
        QPoint pointer, const QList<ScreenArea> &screens, const std::optional<ScreenArea> &primary);
    // Centred horizontally, one pixel above the bottom of the usable area.
    static QPoint bottomCentre(const QRect &visibleFrame, QSize panel);
    // Centred in the usable area.
    static QPoint centre(const QRect &visibleFrame, QSize panel);
};

} // namespace Quillo
