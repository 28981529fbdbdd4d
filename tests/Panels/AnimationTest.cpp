/*
 * Checks two animations that are computed from the time alone: the heights of the waveform's bars
 * and the band that sweeps across the processing pill. The expected values are worked out by hand
 * or from the same formula, so neither test needs a window.
 */
#include "Panels/AudioWaveform.h"
#include "Panels/ProcessingPill.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillo;

namespace {

TEST(AnimationTest, WaveformBarsFollowTheLevelAboveAFloorAndNeverPassTheCeiling)
{
    // Bar 0 at t = 0 rides its ripple at 0.78: 0.42 × 19 × 0.78 + 4.
    EXPECT_NEAR(AudioWaveform::barHeight(0, 0.42, 1.0, 0.0), 10.22, 0.005);

    for (const double time : {0.0, 0.13, 1.7, 803'000'000.25}) {
        SCOPED_TRACE(time);
        for (int index = 0; index < int(AudioWaveform::multipliers.size()); ++index) {
            const double multiplier = AudioWaveform::multipliers[index];
            // Level 0.12 stands for the floor: 0.0 and 0.05 must give exactly its height, not a
            // lower one.
            const double floor = AudioWaveform::barHeight(index, multiplier, 0.12, time);
            EXPECT_EQ(AudioWaveform::barHeight(index, multiplier, 0.0, time), floor);
            EXPECT_EQ(AudioWaveform::barHeight(index, multiplier, 0.05, time), floor);
            EXPECT_GT(AudioWaveform::barHeight(index, multiplier, 0.5, time), floor);
            EXPECT_GE(floor, 4.0);
        }
    }
    // At today's date the bars are those of the ripple's exact phase.
    for (const double time : {803'000'000.25, 851'234'567.891}) {
        SCOPED_TRACE(time);
        for (int index = 0; index < int(AudioWaveform::multipliers.size()); ++index) {
            // In long double, because the phase reaches about 7.2 billion radians and any rounding
            // of it goes straight into the sine.
            const double ripple = 0.78 + 0.22 * double(std::sin(0.72L * index + 9.0L * time));
            EXPECT_NEAR(
                AudioWaveform::barHeight(index, 1.0, 0.5, time), 0.5 * 19 * ripple + 4, 0.005);
        }
    }
    double highest = 0;
    // One second turns the phase by 9 radians, more than a full circle, so the peak of 19 × (0.78
    // + 0.22) + 4 = 23 is met.
    for (double time = 0; time < 1; time += 0.001)
        highest = std::max(highest, AudioWaveform::barHeight(6, 1.0, 1.0, time));
    EXPECT_LE(highest, 23.0);
    EXPECT_GT(highest, 22.9);

    const double rowWidth = AudioWaveform::multipliers.size() * 2 + 12 * 1.25;
    EXPECT_EQ(rowWidth, AudioWaveform::frame.width() - 1);
}

TEST(AnimationTest, ProcessingBandSweepsAcrossThePillOnceEveryPeriod)
{
    const QRectF pill(100, 10, 92, 34);
    struct Case
    {
        double time;
        double position;
    };
    // The period is 1.55 s: 3.1 + 0.3875 is two periods and a quarter, and a negative time wraps
    // to 0.75.
    const Case cases[] = {{0, 0}, {0.775, 0.5}, {1.55, 0}, {3.1 + 0.3875, 0.25}, {-0.3875, 0.75}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(ProcessingPill::sweepPosition(c.time), c.position, 1e-9);
    }
    EXPECT_LE(ProcessingPill::band(pill, 0).right(), pill.left());
    EXPECT_NEAR(ProcessingPill::band(pill, 0.5).center().x(), pill.center().x(), 1e-9);
    // The band travels 92 + 66.24 = 158.24, so the last thousandth leaves about 0.16.
    EXPECT_NEAR(ProcessingPill::band(pill, 0.999).left(), pill.right(), 0.2);
    EXPECT_NEAR(ProcessingPill::band(pill, 0.3).width(), 0.72 * 92, 1e-9);
}

} // namespace
