/*
 * Works out where a panel goes. The displays are read from the application, and
 * visibleFrameUnderPointer picks a usable area from those it is given. bottomCentre or centre then
 * turns that area and the panel's size into a top-left corner.
 */
#include "Panels/PanelPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace Quillo {

namespace {

ScreenArea areaOf(const QScreen &screen)
{
    return {screen.geometry(), screen.availableGeometry()};
}

} // namespace

QList<ScreenArea> PanelPlacement::screens()
{
    QList<ScreenArea> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(areaOf(*screen));
    return areas;
}

std::optional<ScreenArea> PanelPlacement::primaryScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return areaOf(*screen);
    return std::nullopt;
}

std::optional<QRect> PanelPlacement::visibleFrameUnderPointer(
    QPoint pointer, const QList<ScreenArea> &screens, const std::optional<ScreenArea> &primary)
{
    for (const ScreenArea &screen : screens) {
        // Tested against the whole display, so a pointer over a dock still counts.
        if (screen.frame.contains(pointer))
            return screen.visibleFrame;
    }
    if (primary)
        return primary->visibleFrame;
    return std::nullopt;
}

QPoint PanelPlacement::bottomCentre(const QRect &visibleFrame, QSize panel)
{
    // For a 1920 × 1040 area at the origin and a 400 × 80 panel this gives x 760 and y 959; the
    // panel's last row is 1038, which leaves row 1039 free.
    return {visibleFrame.x() + (visibleFrame.width() - panel.width()) / 2,
        visibleFrame.y() + visibleFrame.height() - panel.height() - 1};
}

QPoint PanelPlacement::centre(const QRect &visibleFrame, QSize panel)
{
    return {visibleFrame.x() + (visibleFrame.width() - panel.width()) / 2,
        visibleFrame.y() + (visibleFrame.height() - panel.height()) / 2};
}

} // namespace Quillo
