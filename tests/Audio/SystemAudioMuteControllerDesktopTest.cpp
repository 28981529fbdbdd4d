/*
 * Lowers and restores a real PulseAudio sink and reads the result back through pactl, that is, as
 * another client of the sound server sees it. The first test drives the sink control directly; the
 * later ones go through the controller, which remembers what to put back. Applying is awaited and
 * can be checked at once, whereas a restore returns before its write is done and has to be waited
 * for. All tests on the server share one sink, so each sets its starting state and the fixture
 * resets the sink afterwards.
 */
#include "Audio/SystemAudioMuteController.h"
#include "Platform/Linux/PulseAudioSinkControl.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RunTask.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The null sink the headless session makes its default.
const QString testSink = u"test_sink"_s;
// A socket where no sound server ever answers.
const QByteArray absentServer = "unix:/nonexistent/pulse/native";

// Every channel's raw volume, as the sound server reports it to other clients.
QList<quint32> channelVolumes()
{
    QList<quint32> volumes;
    const QString report = PulseAudioTestModule::pactl({u"get-sink-volume"_s, testSink});
    // Takes the number between a colon and a slash: "front-left: 52429 / 80%" yields 52429, one
    // entry for each channel.
    for (const auto &match : QRegularExpression(u":\\s*(\\d+)\\s*/"_s).globalMatch(report))
        volumes.append(match.captured(1).toUInt());
    return volumes;
}

bool sinkMuted()
{
    // Anything without "yes" counts as not muted, an empty report included.
    return PulseAudioTestModule::pactl({u"get-sink-mute"_s, testSink}).contains(u"yes"_s);
}

// Sets both to absolute values instead of toggling, so the result does not depend on what an
// earlier test left.
void setSink(const QString &percent, bool muted)
{
    PulseAudioTestModule::pactl({u"set-sink-volume"_s, testSink, percent});
    PulseAudioTestModule::pactl({u"set-sink-mute"_s, testSink, muted ? u"1"_s : u"0"_s});
}

// `pactl` percentages are linear in PA_VOLUME_NORM.
void expectVolume(double scalar)
{
    // With PA_VOLUME_NORM at 65536, 0.2 becomes 13107.2 and rounds to 13107; the tolerance of one
    // step below absorbs rounding on the way.
    const auto expected = quint32(std::lround(scalar * PA_VOLUME_NORM));
    const QList<quint32> volumes = channelVolumes();
    // Without this an unreadable report would pass, as the loop would have nothing to compare.
    ASSERT_FALSE(volumes.isEmpty());
    for (const quint32 volume : volumes)
        EXPECT_NEAR(double(volume), double(expected), 1.0);
}

// The way back is written while the caller goes on: until the server shows the sink as `scalar`
// and `muted` (or the hang limit), then checked.
void expectSinkOnceWritten(double scalar, bool muted)
{
    const auto expected = quint32(std::lround(scalar * PA_VOLUME_NORM));
    processEventsUntil([&] {
        const QList<quint32> volumes = channelVolumes();
        // Volume and switch must fit in the same round. The test for emptiness matters because
        // all_of is true for an empty list.
        return sinkMuted() == muted && !volumes.isEmpty()
            && std::all_of(volumes.cbegin(), volumes.cend(),
                [&](quint32 volume) { return std::abs(double(volume) - double(expected)) <= 1.0; });
    });
    // Checked again after the wait, so that running into the limit ends in a failure that shows
    // the values.
    expectVolume(scalar);
    EXPECT_EQ(sinkMuted(), muted);
}

class SystemAudioMuteControllerDesktopTest : public ::testing::Test
{
protected:
    // Runs after failed assertions too, so a lowered or muted sink is not left to the next test.
    void TearDown() override { setSink(u"100%"_s, false); }

    std::shared_ptr<PulseAudioSinkControl> sinks
        = std::make_shared<PulseAudioSinkControl>(std::make_shared<PulseAudioConnection>());
    SystemAudioMuteController controller {sinks};
};

TEST_F(SystemAudioMuteControllerDesktopTest, LowersAndWritesTheSinkLikeTheDesktopSlider)
{
    struct Case
    {
        const char *label;
        QString percent;
        bool muted;
        OutputLowering lowering;
        // Nothing means that the lowering left no setting to go back to.
        std::optional<OutputSetting> previous;
        double volumeAfter;
    };
    // The factor applies to the current volume: 0.8 becomes 0.8 * 0.25 = 0.2.
    const OutputLowering duck {OutputLowering::Kind::duck, 0.25f};
    const OutputLowering mute {OutputLowering::Kind::mute, 0.0f};
    // A silent sink is lowered successfully but has nothing to restore. A sink that was already
    // muted still reports its switch, so that going back leaves it muted.
    const Case cases[] = {
        {"duck", u"80%"_s, false, duck, OutputVolumeSetting {testSink, 0.8f}, 0.2},
        {"duck of a silent sink", u"0%"_s, false, duck, std::nullopt, 0.0},
        {"mute", u"80%"_s, false, mute, OutputMuteSetting {testSink, false}, 0.8},
        {"mute of a muted sink", u"80%"_s, true, mute, OutputMuteSetting {testSink, true}, 0.8},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        setSink(item.percent, item.muted);
        const std::optional<OutputLowered> lowered
            = runTask(sinks->lowerDefaultOutput(item.lowering));
        // Two levels of optional: the outer one tells whether the lowering worked, the inner one
        // whether there is a setting to return to.
        ASSERT_TRUE(lowered);
        ASSERT_EQ(lowered->previous.has_value(), item.previous.has_value());
        if (item.previous && std::holds_alternative<OutputVolumeSetting>(*item.previous)) {
            const auto &previous = std::get<OutputVolumeSetting>(*lowered->previous);
            EXPECT_EQ(previous.output, testSink);
            // The server keeps whole steps, so 80% reads back as 52429 / 65536, slightly more than
            // 0.8.
            EXPECT_NEAR(
                previous.volume, std::get<OutputVolumeSetting>(*item.previous).volume, 1e-4f);
        } else if (item.previous) {
            const auto &previous = std::get<OutputMuteSetting>(*lowered->previous);
            EXPECT_EQ(previous.output, testSink);
            EXPECT_EQ(previous.muted, std::get<OutputMuteSetting>(*item.previous).muted);
        }
        expectVolume(item.volumeAfter);
        // Ducking must leave the switch alone, and muting must leave the volume alone.
        EXPECT_EQ(sinkMuted(), item.muted || item.lowering.kind == OutputLowering::Kind::mute);
    }

    setSink(u"80%"_s, false);
    EXPECT_TRUE(runTask(sinks->setVolume(testSink, 0.4f)));
    expectVolume(0.4);
    EXPECT_TRUE(runTask(sinks->setMuted(testSink, true)));
    EXPECT_TRUE(sinkMuted());

    // Writing to a sink that does not exist has to report failure.
    const QString missing = u"no_such_sink"_s;
    EXPECT_FALSE(runTask(sinks->setVolume(missing, 0.5f)));
    EXPECT_FALSE(runTask(sinks->setMuted(missing, true)));
}

TEST_F(SystemAudioMuteControllerDesktopTest, DucksToAQuarterAndRestoresOnce)
{
    setSink(u"80%"_s, false);
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    expectVolume(0.2);
    // A second dictation's apply must not take the lowered volume for the one to go back to.
    EXPECT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    expectVolume(0.2);

    controller.restore();
    // Waiting here is needed before the next setSink: a restore still under way could otherwise
    // overwrite the 50%.
    expectSinkOnceWritten(0.8, false);
    setSink(u"50%"_s, false);
    // This second restore has nothing left to undo. If it wrote the old 80% again, the duck below
    // would end at 0.2 instead of 0.5 * 0.25 = 0.125.
    controller.restore();
    // Made after the restore: it finds the volume the restore left, a quarter of which it keeps.
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    expectVolume(0.125);
    controller.restore();
    expectSinkOnceWritten(0.5, false);
}

TEST_F(SystemAudioMuteControllerDesktopTest, MuteRestoresTheSwitchAsItWas)
{
    for (const bool mutedBefore : {false, true}) {
        SCOPED_TRACE(mutedBefore ? "muted before" : "playing before");
        setSink(u"80%"_s, mutedBefore);
        ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::mute)));
        EXPECT_TRUE(sinkMuted());
        controller.restore();
        // The volume stays at 0.8 throughout, since a mute only moves the switch.
        expectSinkOnceWritten(0.8, mutedBefore);
    }
}

TEST(PulseAudioSinkControlDesktopTest, WithoutASoundServerEveryCallFails)
{
    PulseAudioSinkControl sinks(std::make_shared<PulseAudioConnection>(absentServer));
    // An empty result is how the lowering reports failure; the two setters return false.
    EXPECT_EQ(
        runTask(sinks.lowerDefaultOutput({OutputLowering::Kind::mute, 0.0f})).has_value(), false);
    EXPECT_FALSE(runTask(sinks.setVolume(testSink, 0.5f)));
    EXPECT_FALSE(runTask(sinks.setMuted(testSink, true)));

    SystemAudioMuteController controller(std::make_shared<PulseAudioSinkControl>(
        std::make_shared<PulseAudioConnection>(absentServer)));
    EXPECT_FALSE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
}

} // namespace
