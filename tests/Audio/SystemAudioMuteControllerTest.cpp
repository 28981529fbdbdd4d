/*
 * Checks the mute controller's rules against a fake output control, with no sound server involved.
 * Applying a behaviour changes the default output and remembers how to undo it; restoring takes
 * that way back once and forgets it. While a way back is held, further applies succeed without
 * touching the output, so the remembered state is the one from before the first. The fake records
 * its writes and can hold back its answers, which lets the tests count changes and put a restore
 * in the middle of an apply.
 */
#include "Audio/SystemAudioMuteController.h"

#include "Fakes/FakeAudioOutputControl.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Output = FakeAudioOutputControl::Output;

// The controller shares the fake with the test, so outputs filled in by the constructor body or
// changed later by a test are what it works on.
class SystemAudioMuteControllerTest : public ::testing::Test
{
protected:
    SystemAudioMuteControllerTest()
    {
        outputs->outputs[speakers] = Output {.volume = 0.8f};
        outputs->defaultName = speakers;
    }

    Output &speakersOutput() { return outputs->outputs[speakers]; }

    const QString speakers = u"speakers"_s;
    std::shared_ptr<FakeAudioOutputControl> outputs = std::make_shared<FakeAudioOutputControl>();
    SystemAudioMuteController controller {outputs};
};

TEST_F(SystemAudioMuteControllerTest, AppliesEachBehaviourAndRestoresTheStateBefore)
{
    // The state before also serves as the expected state after the restore, whether or not the
    // behaviour could be applied.
    struct Case
    {
        const char *label;
        Output before;
        SystemAudioBehavior behavior;
        // True does not imply a change: a silent output that is ducked and the unchanged behaviour
        // both succeed without one.
        bool result;
        float volumeWhileApplied;
        bool mutedWhileApplied;
    };
    // Ducking needs a volume that can be read and written. Muting uses the switch if it can be
    // read and written, and otherwise falls back to volume 0; it fails only when neither way is
    // open. Fields not named in an initialiser keep the fake's defaults.
    const Case cases[] = {
        {"duck lowers to a quarter", {.volume = 0.8f}, SystemAudioBehavior::duck, true, 0.2f,
            false},
        {"duck of a silent output changes nothing", {.volume = 0.0f}, SystemAudioBehavior::duck,
            true, 0.0f, false},
        {"mute switches the output off", {.volume = 0.8f}, SystemAudioBehavior::mute, true, 0.8f,
            true},
        {"mute of a muted output stays muted", {.volume = 0.8f, .muted = true},
            SystemAudioBehavior::mute, true, 0.8f, true},
        {"mute without a mute switch silences the volume", {.volume = 0.8f, .muteWritable = false},
            SystemAudioBehavior::mute, true, 0.0f, false},
        {"mute without a readable mute switch silences the volume",
            {.volume = 0.8f, .muteReadable = false}, SystemAudioBehavior::mute, true, 0.0f, false},
        {"unchanged leaves the output alone", {.volume = 0.8f}, SystemAudioBehavior::unchanged,
            true, 0.8f, false},
        {"an unreadable volume cannot be ducked", {.volume = 0.8f, .volumeReadable = false},
            SystemAudioBehavior::duck, false, 0.8f, false},
        {"an unwritable volume cannot be ducked", {.volume = 0.8f, .volumeWritable = false},
            SystemAudioBehavior::duck, false, 0.8f, false},
        {"an output without mute switch or volume cannot be muted",
            {.volume = 0.8f, .volumeWritable = false, .muteWritable = false},
            SystemAudioBehavior::mute, false, 0.8f, false},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        // Each case gets its own control and controller, so neither writes nor a remembered way
        // back carry over.
        auto control = std::make_shared<FakeAudioOutputControl>();
        control->outputs[speakers] = item.before;
        control->defaultName = speakers;
        SystemAudioMuteController subject(control);

        EXPECT_EQ(runTask(subject.applySystemAudioBehavior(item.behavior)), item.result);
        EXPECT_FLOAT_EQ(control->outputs[speakers].volume, item.volumeWhileApplied);
        EXPECT_EQ(control->outputs[speakers].muted, item.mutedWhileApplied);

        subject.restore();
        EXPECT_FLOAT_EQ(control->outputs[speakers].volume, item.before.volume);
        EXPECT_EQ(control->outputs[speakers].muted, item.before.muted);
        // Counted after the first restore, so the second one has to add no write at all.
        const auto writes = control->writes.size();
        subject.restore();
        EXPECT_EQ(control->writes.size(), writes) << "the way back is taken once";
    }
}

TEST_F(SystemAudioMuteControllerTest, WithoutADefaultOutputNothingChanges)
{
    // With no default output there is nothing to lower, so the apply fails and the restore finds
    // nothing to undo.
    outputs->defaultName.reset();
    EXPECT_FALSE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::mute)));
    controller.restore();
    EXPECT_TRUE(outputs->writes.empty());
}

TEST_F(SystemAudioMuteControllerTest, ASecondApplyKeepsTheFirstWayBack)
{
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    // Reports success without ducking again. A second duck would take 0.2 down to 0.05 and
    // remember 0.2 as the volume to return to.
    EXPECT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    // A different behaviour does not replace the one in force either, which is why the switch
    // stays off below.
    EXPECT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::mute)));
    EXPECT_FLOAT_EQ(speakersOutput().volume, 0.2f);
    EXPECT_FALSE(speakersOutput().muted);

    controller.restore();
    EXPECT_FLOAT_EQ(speakersOutput().volume, 0.8f);
    // One write for the first duck and one for the way back; the two applies between them wrote
    // nothing.
    EXPECT_EQ(outputs->writes.size(), 2u);
}

TEST_F(SystemAudioMuteControllerTest, RestoresTheOutputItChangedAfterTheDefaultMoved)
{
    outputs->outputs[u"headphones"_s] = Output {.volume = 0.5f};
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::duck)));
    // The way back belongs to the output that was changed, not to whichever is the default when
    // the restore comes.
    outputs->defaultName = u"headphones"_s;

    controller.restore();
    EXPECT_FLOAT_EQ(speakersOutput().volume, 0.8f);
    EXPECT_FLOAT_EQ(outputs->outputs[u"headphones"_s].volume, 0.5f);
}

TEST_F(SystemAudioMuteControllerTest, AFailedRestoreIsNotRetried)
{
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::mute)));
    // Makes the restoring write fail. It becomes possible again below, yet the second restore does
    // not try, because the way back was given up with the first attempt.
    speakersOutput().muteWritable = false;
    controller.restore();
    speakersOutput().muteWritable = true;
    controller.restore();
    EXPECT_TRUE(speakersOutput().muted);

    // Nothing is remembered any more, so the next dictation takes the output as it is now.
    ASSERT_TRUE(runTask(controller.applySystemAudioBehavior(SystemAudioBehavior::mute)));
    // The mute just applied found the output already muted, so going back means staying muted.
    controller.restore();
    EXPECT_TRUE(speakersOutput().muted);
}

// Covers a press, a release and another press that all come before the first answer. The restore
// must wait for the change it undoes, and the second apply must wait for that restore.
TEST_F(SystemAudioMuteControllerTest, ARestoreAskedForWhileTheServerAnswersUndoesTheChangeAfterIt)
{
    struct Case
    {
        const char *label;
        SystemAudioBehavior behavior;
    };
    for (const Case &item :
        {Case {"duck", SystemAudioBehavior::duck}, Case {"mute", SystemAudioBehavior::mute}}) {
        SCOPED_TRACE(item.label);
        auto control = std::make_shared<FakeAudioOutputControl>();
        control->outputs[speakers] = Output {.volume = 0.8f};
        control->defaultName = speakers;
        SystemAudioMuteController subject(control);
        // From here the fake holds its answers back until the gate opens, so the first apply
        // cannot finish.
        control->closeGate();

        RunningTask<bool> applying(subject.applySystemAudioBehavior(item.behavior));
        // A release before the stream runs: the way back is not known yet.
        subject.restore();
        // The next press, whose change must find the output as it was.
        RunningTask<bool> next(subject.applySystemAudioBehavior(item.behavior));
        processPendingEvents();
        EXPECT_FALSE(applying.isFinished());
        // Neither the change nor its undoing may reach the output while the first answer is
        // outstanding.
        EXPECT_TRUE(control->writes.empty());

        control->openGate();
        // The first apply still reports success, although its change has been undone in the
        // meantime.
        EXPECT_TRUE(applying.wait());
        EXPECT_TRUE(next.wait());
        // Undoes the second apply. Had that one read the ducked 0.2 instead of 0.8, the volume
        // would come back to 0.2 here.
        subject.restore();
        processPendingEvents();
        EXPECT_FLOAT_EQ(control->outputs[speakers].volume, 0.8f);
        EXPECT_FALSE(control->outputs[speakers].muted);
        // Changed, undone, changed again, undone.
        EXPECT_EQ(control->writes.size(), 4u);
    }
}

} // namespace
