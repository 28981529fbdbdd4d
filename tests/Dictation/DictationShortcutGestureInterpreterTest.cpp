/*
 * Checks what the release of the dictation shortcut leads to: finishing now, finishing once
 * listening has begun, or nothing. The interpreter combines its press-and-hold setting and the
 * recorded start of the press with the phase, the start task and the time of the release. A
 * release uses up the recorded press, so a new one has to be set before the next release can
 * decide anything.
 */
#include "Dictation/DictationShortcutGestureInterpreter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Decision = ShortcutGestureDecision;

// An arbitrary starting point. Only the distance to the release counts, and 250.0 and 250.5 are
// exact as doubles, so the row with exactly the minimum is not upset by rounding.
constexpr double pressedAt = 250.0;

TEST(DictationShortcutGestureInterpreterTest, ReleaseDecisions)
{
    // A hold counts from 0.5 on, so 0.7 finishes and 0.4 does not. While idle, the start task
    // decides: with one the session is on its way and finishes later, without one there is nothing
    // to finish. In the finishing and failed rows a start task changes nothing.
    const struct
    {
        const char *name;
        bool pressAndHold;
        std::optional<double> pressStartedAt;
        DictationPhase phase;
        bool hasStartTask;
        double heldFor;
        Decision expected;
    } cases[] = {
        {"held while listening", true, pressedAt, DictationPhase::listening(), false, 0.7,
            Decision::finishNow},
        {"held while connecting", true, pressedAt, DictationPhase::connecting(), false, 0.7,
            Decision::finishWhenListening},
        {"held while the start has not yet connected", true, pressedAt, DictationPhase::idle(),
            true, 0.7, Decision::finishWhenListening},
        {"held exactly the minimum", true, pressedAt, DictationPhase::listening(), false, 0.5,
            Decision::finishNow},
        {"held with no session starting", true, pressedAt, DictationPhase::idle(), false, 0.7,
            Decision::none},
        {"held while finishing", true, pressedAt, DictationPhase::finishing(), true, 0.7,
            Decision::none},
        {"held after insertion", true, pressedAt, DictationPhase::inserted(), false, 0.7,
            Decision::none},
        {"held after a failure", true, pressedAt, DictationPhase::failed(u"Offline"_s), true, 0.7,
            Decision::none},
        {"a short press toggles", true, pressedAt, DictationPhase::listening(), false, 0.4,
            Decision::none},
        {"press-and-hold off, listening", false, pressedAt, DictationPhase::listening(), false, 0.7,
            Decision::none},
        {"press-and-hold off, connecting", false, pressedAt, DictationPhase::connecting(), true,
            2.0, Decision::none},
        {"no press recorded", true, std::nullopt, DictationPhase::listening(), false, 0.7,
            Decision::none},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DictationShortcutGestureInterpreter gesture {
            testCase.pressAndHold, testCase.pressStartedAt};
        EXPECT_EQ(gesture.handleRelease(
                      testCase.phase, testCase.hasStartTask, pressedAt + testCase.heldFor),
            testCase.expected);
        // The press is used up in each row, including those that decide nothing, so a short press
        // cannot be counted again by a later release.
        EXPECT_EQ(gesture.pressStartedAt, std::nullopt);
    }
}

TEST(DictationShortcutGestureInterpreterTest, ASecondReleaseWithoutANewPressDecidesNothing)
{
    DictationShortcutGestureInterpreter gesture {true, pressedAt};
    const DictationPhase listening = DictationPhase::listening();
    EXPECT_EQ(gesture.handleRelease(listening, false, pressedAt + 0.7), Decision::finishNow);
    // Without the clearing, this would look like a hold of 0.9 and finish a second time.
    EXPECT_EQ(gesture.handleRelease(listening, false, pressedAt + 0.9), Decision::none);

    // The new press starts at 251 and is released at 252, a hold of 1, which is past the minimum.
    gesture.pressStartedAt = pressedAt + 1;
    EXPECT_EQ(gesture.handleRelease(listening, false, pressedAt + 2), Decision::finishNow);
}

} // namespace
