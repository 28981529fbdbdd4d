/*
 * Checks where popoverFrame places a 420 by 480 popover for a given button, screen and layout
 * direction. It works on plain rectangles, so no window is opened.
 */
#include "Views/PageBlocks/PopoverPlacement.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(PopoverPlacementTest, OpensUnderItsButtonTowardsTheLeadingSideAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize popover(420, 480);
    struct Case
    {
        const char *name;
        QRect anchor;
        Qt::LayoutDirection direction;
        QRect frame;
    };
    // In the last case, below the button the popover would end at 300 + 30 + 4 + 480 = 814, past
    // 800, and above it would start at 300 - 4 - 480 = -184, so its top becomes 800 - 480 = 320.
    const Case cases[] = {
        {"left to right: trailing edges together, 4 below", {700, 100, 220, 30}, Qt::LeftToRight,
            {500, 134, 420, 480}},
        {"right to left: the button's left edge is its trailing one", {40, 100, 220, 30},
            Qt::RightToLeft, {40, 134, 420, 480}},
        {"right to left near the screen's right edge: moved back onto it", {1200, 100, 60, 30},
            Qt::RightToLeft, {860, 134, 420, 480}},
        {"left to right near the screen's left edge: moved back onto it", {10, 100, 220, 30},
            Qt::LeftToRight, {0, 134, 420, 480}},
        {"no room below: above the button", {700, 600, 220, 30}, Qt::LeftToRight,
            {500, 116, 420, 480}},
        {"room neither below nor above: below, pushed up to fit", {700, 300, 220, 30},
            Qt::LeftToRight, {500, 320, 420, 480}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(popoverFrame(c.anchor, popover, screen, c.direction), c.frame) << c.name;

    // A screen that does not start at the origin, and one smaller than the popover.
    EXPECT_EQ(popoverFrame({1300, 50, 100, 30}, popover, {1280, 0, 1920, 1080}, Qt::RightToLeft),
        QRect(1300, 84, 420, 480));
    // When the popover cannot fit, it keeps its size and the screen's top-left corner: the
    // overflow goes to the right and down.
    EXPECT_EQ(popoverFrame({10, 10, 100, 30}, popover, {0, 0, 300, 300}, Qt::LeftToRight),
        QRect(0, 0, 420, 480));
}

} // namespace
