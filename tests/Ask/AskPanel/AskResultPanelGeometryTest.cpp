/*
 * Checks the arithmetic that places the result panel: its first frame, its size limits, and the
 * correction of a frame that was moved or resized. All of it keeps a margin of 16 to each edge of
 * the available area.
 */
#include "Ask/AskPanel/AskResultPanelGeometry.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(AskResultPanelGeometryTest, TheFirstFrameIsCentredAndFitsTheArea)
{
    struct Case
    {
        const char *name;
        QRect available;
        QRect frame;
        QSize minimum;
        QSize maximum;
    };
    // On the large screen x is (1440 - 560) / 2 = 440, y is 25 + (875 - 480) / 2 rounded down to
    // 222, and the maximum is the area less 32 each way. In the smallest area that maximum, 368 by
    // 268, also replaces the usual minimum.
    const Case cases[] = {
        {"large screen", {0, 25, 1440, 875}, {440, 222, 560, 480}, {420, 280}, {1408, 843}},
        {"second screen", {1440, 0, 1920, 1080}, {2120, 300, 560, 480}, {420, 280}, {1888, 1048}},
        {"low area", {0, 0, 600, 400}, {20, 16, 560, 368}, {420, 280}, {568, 368}},
        {"area smaller than the minimum", {0, 0, 400, 300}, {16, 16, 368, 268}, {368, 268},
            {368, 268}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AskResultPanelGeometry::initialFrame(c.available), c.frame);
        EXPECT_EQ(AskResultPanelGeometry::minimumSizeFor(c.available), c.minimum);
        EXPECT_EQ(AskResultPanelGeometry::maximumSizeFor(c.available), c.maximum);
    }
}

TEST(AskResultPanelGeometryTest, AMovedOrResizedFrameIsKeptSixteenInside)
{
    const QRect available(0, 0, 1000, 800);
    struct Case
    {
        const char *name;
        QRect frame;
        QRect clamped;
    };
    // The size has to be settled before the position: the furthest left edge is 1000 - 16 - 500 =
    // 484 only for a width of 500.
    const Case cases[] = {
        {"inside stays", {100, 100, 500, 400}, {100, 100, 500, 400}},
        {"too close to the left and top", {5, 10, 500, 400}, {16, 16, 500, 400}},
        {"beyond the right and bottom", {700, 600, 500, 400}, {484, 384, 500, 400}},
        {"smaller than the minimum", {100, 100, 200, 100}, {100, 100, 420, 280}},
        {"larger than the area", {0, 0, 2000, 2000}, {16, 16, 968, 768}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AskResultPanelGeometry::clamped(c.frame, available), c.clamped);
    }
}

} // namespace
