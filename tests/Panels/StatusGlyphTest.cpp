/*
 * Checks where the four waveform bars stand and how thick their stroke is when a grid of 24 units
 * is scaled to a given rectangle.
 */
#include "Panels/StatusGlyph.h"

#include "Views/Brand/QuilloWaveformShape.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(StatusGlyph, At19PointsTheBarsStandOnTheGridScaled)
{
    const QRectF rect(0, 0, 19, 19);
    // Three grid units: 3 * 19 / 24 = 2.375.
    EXPECT_DOUBLE_EQ(waveformStrokeWidth(rect), 2.375);

    const QList<QLineF> bars = waveformBarLines(rect);
    ASSERT_EQ(bars.size(), 4);
    const double xs[] = {2.375, 7.125, 11.875, 16.625};
    for (int index = 0; index < 4; ++index) {
        EXPECT_DOUBLE_EQ(bars[index].x1(), xs[index]) << index;
        EXPECT_DOUBLE_EQ(bars[index].x2(), xs[index]) << index;
    }
    // The longest bar, 4 to 20 grid units, centred on the middle line.
    EXPECT_DOUBLE_EQ(bars[1].y1(), 4 * 19.0 / 24);
    EXPECT_DOUBLE_EQ(bars[1].y2(), 20 * 19.0 / 24);
}

TEST(StatusGlyph, ANonSquareRectangleStretchesEachAxisOnItsOwn)
{
    const QList<QLineF> bars = waveformBarLines(QRectF(10, 20, 48, 24));
    // Across, a unit is 48 / 24 = 2, so the bar stands at 10 + 3 * 2 = 16; down, a unit is 1, so
    // it runs from 20 + 10 to 20 + 14.
    EXPECT_EQ(bars[0], QLineF(16, 30, 16, 34));
    EXPECT_EQ(bars[3], QLineF(52, 30, 52, 34));
    EXPECT_DOUBLE_EQ(waveformStrokeWidth(QRectF(0, 0, 48, 24)), 6);
}

} // namespace
