/*
 * Feeds tables of timed key events to a fresh interpreter and checks the action each one gives,
 * plus whether the shortcut counts as down afterwards. One stroke may arrive as an Fn flag change,
 * as a Globe key event, or as both, so the tables settle which source owns a press and when the
 * other is an echo. A second test checks the default shortcut and what counts as Fn alone.
 */
#include "Dictation/HotKeys/HotKeyEventInterpreter.h"

#include "Fakes/HotKeyEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Quillo;
using namespace Quillo::TestHotKeys;

namespace {

using M = ShortcutModifiers;

const HotKeyEvent flagDown {HotKeyEvent::Kind::flagsChanged, fnKey, M::function, false};
const HotKeyEvent flagUp {HotKeyEvent::Kind::flagsChanged, fnKey, {}, false};
const HotKeyEvent globeDown {HotKeyEvent::Kind::keyDown, globeKey, M::function, false};
const HotKeyEvent globeUp {HotKeyEvent::Kind::keyUp, globeKey, {}, false};

constexpr std::optional<HotKeyAction> nothing;
constexpr std::optional<HotKeyAction> press = HotKeyAction::shortcutPressed;
constexpr std::optional<HotKeyAction> release = HotKeyAction::shortcutReleased;

struct InterpreterStep
{
    // Seconds from the start of the case. The gaps decide the outcome: a Globe press 0.05 after
    // the flag takes the press over, one 0.2 after it does not.
    double at;
    HotKeyEvent event;
    std::optional<HotKeyAction> expected;
};

TEST(HotKeyEventInterpreterTest, OneStrokeThroughEitherSourceIsOnePressAndOneRelease)
{
    const struct
    {
        const char *name;
        std::vector<InterpreterStep> steps;
    } cases[] = {
        {"the Fn flag alone", {{0, flagDown, press}, {0.3, flagUp, release}}},
        {"the Globe key alone", {{0, globeDown, press}, {0.3, globeUp, release}}},
        {"the Globe key takes over a press it echoes; only its release ends it",
            {{0, flagDown, press}, {0.05, globeDown, nothing}, {0.2, flagUp, nothing},
                {0.21, globeUp, release}}},
        {"the Globe key too late to echo leaves the press with the Fn flag",
            {{0, flagDown, press}, {0.2, globeDown, nothing}, {0.5, globeUp, nothing},
                {0.6, flagUp, release}}},
        {"the Fn flag never takes over from the Globe key",
            {{0, globeDown, press}, {0.01, flagDown, nothing}, {0.2, flagUp, nothing},
                {0.21, globeUp, release}}},
        {"a press through the other source just after a release is its echo",
            {{0, flagDown, press}, {0.2, flagUp, release}, {0.25, globeDown, nothing},
                {0.27, globeUp, nothing}, {0.4, globeDown, press}, {0.5, globeUp, release}}},
        {"a press through the same source just after a release counts",
            {{0, flagDown, press}, {0.2, flagUp, release}, {0.25, flagDown, press},
                {0.3, flagUp, release}}},
        {"a release without a press, and other keys, are ignored",
            {{0, flagUp, nothing}, {0.1, globeUp, nothing},
                {0.2, {HotKeyEvent::Kind::flagsChanged, 56, M::function, false}, nothing},
                {0.3, {HotKeyEvent::Kind::keyDown, 2, M::function, false}, nothing},
                {0.4, flagDown, press}}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HotKeyEventInterpreter interpreter;
        EXPECT_FALSE(interpreter.shortcutIsDown());
        for (size_t index = 0; index < testCase.steps.size(); ++index) {
            const InterpreterStep &step = testCase.steps[index];
            SCOPED_TRACE("step " + std::to_string(index + 1));
            // Read before `interpret`, which may change it.
            const bool wasDown = interpreter.shortcutIsDown();
            // The steps of a case share one interpreter, so each result depends on the events
            // before it.
            EXPECT_EQ(interpreter.interpret(step.event, 100 + step.at), step.expected);
            // A returned action fixes the state: down after a press, up after a release. Without
            // an action the state must stay as it was. In the takeover case the flag goes up at
            // 0.2 with no action, so the shortcut stays down until the Globe key goes up at 0.21.
            EXPECT_EQ(
                interpreter.shortcutIsDown(), step.expected ? step.expected == press : wasDown);
        }
    }
}

TEST(HotKeyEventInterpreterTest, FollowsTheFunctionAloneShortcut)
{
    const HotKeyEventInterpreter interpreter;
    EXPECT_TRUE(interpreter.shortcut().isFunctionAlone());
    EXPECT_EQ(interpreter.shortcut(), GlobalShortcut::functionAlone());
    // Function must be the sole modifier and there must be no key code: adding Shift, or key 49,
    // is enough to fail.
    EXPECT_FALSE(
        (GlobalShortcut {std::nullopt, M::function | M::shift, std::nullopt}).isFunctionAlone());
    EXPECT_FALSE((GlobalShortcut {49, M::function, std::nullopt}).isFunctionAlone());
}

} // namespace
