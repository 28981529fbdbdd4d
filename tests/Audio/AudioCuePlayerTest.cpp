/*
 * Checks how long a played cue keeps its caller waiting, with a fake clip loader and a clock that
 * moves only when told to. startSound() finds and loads the chime, play() starts the clip and
 * returns a task, and an alarm on the clock ends that task once the sound has played out. The
 * tests then cut the wait short in different ways: a second cue, an explicit stop, a failing clip
 * or the player's destruction. Pending events are processed before a wait is expected to have
 * ended, as its task may resume through the event loop.
 */
#include "Audio/AudioCuePlayer.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeSoundClipLoader.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Localization/ResourceBundle.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The clock and loader are declared before the player that uses them, so they are destroyed after
// it.
class AudioCuePlayerTest : public ::testing::Test
{
protected:
    ManualClock clock;
    std::shared_ptr<FakeSoundClipLoader> loader = std::make_shared<FakeSoundClipLoader>();
    AudioCuePlayer player {loader, clock};
};

TEST_F(AudioCuePlayerTest, WaitsUntilTheStartSoundHasPlayedOut)
{
    const auto sound = player.startSound();
    ASSERT_EQ(sound, AudioCueSound {u"begin_record"_s});
    ASSERT_EQ(loader->loads, QStringList {ResourceBundle::directory() + u"/begin_record.wav"_s});

    RunningTask<void> playing(player.play(sound));
    EXPECT_EQ(loader->playback->starts, 1);
    // The wait is 300 ms in all: one millisecond short of that it must still hold.
    clock.advance(299ms);
    processPendingEvents();
    EXPECT_FALSE(playing.isFinished());

    clock.advance(1ms);
    processPendingEvents();
    EXPECT_TRUE(playing.isFinished());
    EXPECT_EQ(loader->playback->stops, 0) << "a cue that played out is not stopped";
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST_F(AudioCuePlayerTest, ASecondCueEndsTheFirstWaitAndPlaysFromTheStart)
{
    RunningTask<void> first(player.play(player.startSound()));
    clock.advance(200ms);
    RunningTask<void> second(player.play(player.startSound()));
    processPendingEvents();
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    EXPECT_EQ(loader->playback->starts, 2);
    EXPECT_EQ(loader->playback->stops, 1);

    // The first cue's end would have come now; it no longer counts.
    clock.advance(200ms);
    // Now at 400 ms: the first cue would have ended at 300, the second, begun at 200, ends at 500.
    // An alarm left from the first would finish the second too early.
    processPendingEvents();
    EXPECT_FALSE(second.isFinished());
    clock.advance(100ms);
    processPendingEvents();
    EXPECT_TRUE(second.isFinished());
}

TEST_F(AudioCuePlayerTest, StoppingOrFinishingEndsTheWaitAtOnce)
{
    struct Case
    {
        const char *label;
        void (AudioCuePlayer::*end)();
        int stops;
    };
    const Case cases[] = {
        {"stopActiveCue silences the sound", &AudioCuePlayer::stopActiveCue, 1},
        {"finishPlayback leaves the sound alone", &AudioCuePlayer::finishPlayback, 0},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        // Fresh counters for each case; otherwise the stop counted in the first case would spoil
        // the zero expected in the second.
        loader->playback = std::make_shared<FakeSoundClipLoader::Playback>();
        AudioCuePlayer cuePlayer(loader, clock);
        RunningTask<void> playing(cuePlayer.play(cuePlayer.startSound()));
        (cuePlayer.*item.end)();
        processPendingEvents();
        EXPECT_TRUE(playing.isFinished());
        EXPECT_EQ(loader->playback->stops, item.stops);
        EXPECT_EQ(clock.pendingAlarms(), 0u);

        // With nothing playing, both do nothing.
        cuePlayer.stopActiveCue();
        cuePlayer.finishPlayback();
        EXPECT_EQ(loader->playback->stops, item.stops);
    }
}

TEST_F(AudioCuePlayerTest, WithoutASoundThereIsNothingToWaitFor)
{
    RunningTask<void> playing(player.play(player.startSound()));
    RunningTask<void> silent(player.play(std::nullopt));
    EXPECT_TRUE(silent.isFinished());
    processPendingEvents();
    EXPECT_TRUE(playing.isFinished()) << "a new play stops the active cue first";
    EXPECT_EQ(loader->playback->stops, 1);

    // This sound has no loaded clip, so its wait is over at once and the start count stays at the
    // one real cue.
    RunningTask<void> unknown(player.play(AudioCueSound {u"end_record"_s}));
    EXPECT_TRUE(unknown.isFinished());
    EXPECT_EQ(loader->playback->starts, 1);
}

TEST_F(AudioCuePlayerTest, AMissingResourceIsLookedUpOnce)
{
    loader->filesExist = false;
    EXPECT_EQ(player.startSound(), std::nullopt);
    EXPECT_EQ(player.startSound(), std::nullopt);
    RunningTask<void> playing(player.play(AudioCueSound {u"begin_record"_s}));
    EXPECT_TRUE(playing.isFinished());
    // The failed load is remembered: two lookups and a play ask the loader once between them.
    EXPECT_EQ(loader->loads.size(), 1);
}

TEST_F(AudioCuePlayerTest, ASoundThatDoesNotStartEndsTheWait)
{
    // The clip loads but refuses to start, so no alarm may be left for a sound that will not end.
    loader->clipsStart = false;
    RunningTask<void> playing(player.play(player.startSound()));
    processPendingEvents();
    EXPECT_TRUE(playing.isFinished());
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST_F(AudioCuePlayerTest, APlayerGoingAwayEndsTheWait)
{
    auto cuePlayer = std::make_unique<AudioCuePlayer>(loader, clock);
    RunningTask<void> playing(cuePlayer->play(cuePlayer->startSound()));
    // Destroying the player has to silence the clip and finish the task, or whoever awaits the cue
    // would wait forever.
    cuePlayer.reset();
    processPendingEvents();
    EXPECT_TRUE(playing.isFinished());
    EXPECT_EQ(loader->playback->stops, 1);
}

} // namespace
