/*
 * Checks that clampedWindowFrame() moves a frame into the bounds and shrinks it only where it is
 * larger than they are.
 */
#include "Settings/SettingsWindow/UtilityWindowController.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(UtilityWindowControllerTest, ClampedWindowFrameKeepsTheFrameWithinTheBounds)
{
    const QRect bounds(0, 0, 1280, 800);
    struct Case
    {
        const char *name;
        QRect frame;
        QRect clamped;
    };
    // The third frame would end at 900 + 800 = 1700 and 500 + 600 = 1100, so it is moved back to
    // 1280 - 800 = 480 and 800 - 600 = 200.
    const Case cases[] = {
        {"fits", {100, 50, 800, 600}, {100, 50, 800, 600}},
        {"left of the bounds", {-100, 50, 800, 600}, {0, 50, 800, 600}},
        {"below and right of the bounds", {900, 500, 800, 600}, {480, 200, 800, 600}},
        {"larger than the bounds", {10, 10, 2000, 900}, {0, 0, 1280, 800}},
        {"touching the far corner", {480, 200, 800, 600}, {480, 200, 800, 600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clampedWindowFrame(c.frame, bounds), c.clamped);
    }
    // Bounds that don't start at the origin, like those of a second screen: the frame moves to
    // their corner and keeps its size.
    EXPECT_EQ(
        clampedWindowFrame({0, 0, 800, 600}, {1280, 100, 1024, 700}), QRect(1280, 100, 800, 600));
}

} // namespace
