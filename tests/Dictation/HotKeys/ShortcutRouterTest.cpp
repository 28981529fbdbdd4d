/*
 * Plays tables of timed key events into a `ShortcutRouter` and checks which shortcut events come
 * out and whether the key is swallowed or passed on. Each scenario gets a fresh router with its
 * own shortcuts, and its steps build on one another, so their order and times matter. A step
 * without an event stands for the pending timer. The tables cover the hold-back of Fn, key
 * shortcuts, Escape and the two sources of the Fn key, and a last test checks what a reset
 * forgets.
 */
#include "Dictation/HotKeys/ShortcutRouter.h"

#include "Fakes/HotKeyEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace Quillo::TestHotKeys;

namespace Quillo {

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of the
// event type. It makes a failed comparison readable.
static void PrintTo(const RoutedShortcutEvent &event, std::ostream *out)
{
    // Indexed by the number of the kind, so the names must stay in the order of the enum.
    static const char *const kinds[]
        = {"provisionalBegan", "provisionalCancelled", "pressed", "released", "cancel"};
    *out << kinds[int(event.kind)] << '(' << rawValue(event.action).toStdString() << ", "
         << event.timestamp << ')';
}

} // namespace Quillo

namespace {

using M = ShortcutModifiers;
using Kind = RoutedShortcutEvent::Kind;
using Events = QList<RoutedShortcutEvent>;

constexpr ShortcutAction dictation = ShortcutAction::dictation;
constexpr ShortcutAction translation = ShortcutAction::translation;
constexpr ShortcutAction askAnything = ShortcutAction::askAnything;

// A Shift press reports the general flag together with the one for its side, so the test events
// carry both.
const M leftShift = M::shift | M::leftShift;
const M rightShift = M::shift | M::rightShift;
const M controlOption = M::control | M::option;

// No key code: the shortcut consists of modifiers alone and fires on a flag change.
const GlobalShortcut fnAlone {std::nullopt, M::function, std::nullopt};
const GlobalShortcut fnLeftShift {std::nullopt, M::function | leftShift, std::nullopt};
// Names Shift without a side, so either Shift key completes it.
const GlobalShortcut shiftCommandK {kKey, M::shift | M::command, u"K"_s};

// `others` are modifiers held along with Fn: a flag event carries the whole state after the
// change, not just the key that moved.
HotKeyEvent fnDown(M others = {})
{
    return flags(fnKey, M::function | others);
}
// The function flag is already gone in this event, while modifiers still held remain in it.
HotKeyEvent fnUp(M others = {})
{
    return flags(fnKey, others);
}
// An ordinary key press whose last field marks it as an auto-repeat. The router must not take it
// for a new stroke.
HotKeyEvent repeat(quint16 key, M modifiers = {})
{
    return {HotKeyEvent::Kind::keyDown, key, modifiers, true};
}

// Timestamps in the tables are offsets from an arbitrary uptime.
constexpr double t0 = 5000.25;

RoutedShortcutEvent began(ShortcutAction action, double at)
{
    return {Kind::provisionalBegan, action, at};
}
RoutedShortcutEvent cancelled(ShortcutAction action, double at)
{
    return {Kind::provisionalCancelled, action, at};
}
RoutedShortcutEvent pressed(ShortcutAction action, double at)
{
    return {Kind::pressed, action, at};
}
RoutedShortcutEvent released(ShortcutAction action, double at)
{
    return {Kind::released, action, at};
}
// A cancel is not about one shortcut, so `dictation` merely fills the action field. The same value
// is expected when the shortcut being held is for translation.
RoutedShortcutEvent cancel(double at)
{
    return {Kind::cancel, dictation, at};
}

// Whether the key is kept from the application. `play` compares it with `consumesEvent()`.
enum Fate { passes, swallowed };

struct Step
{
    double at;
    // None: the pending timer fires.
    std::optional<HotKeyEvent> event;
    // Stamped with offsets like `at`; `play` moves them to the router's time. A promoted press has
    // an earlier stamp than the step that brings it out.
    Events expected;
    // Not checked for a timer step, which has no key to swallow.
    Fate fate = passes;
};

// Takes the fate without a default, so each row with an event has to state it.
Step on(double at, HotKeyEvent event, Events expected, Fate fate)
{
    return {at, event, std::move(expected), fate};
}
// By default nothing is expected: the timer finds no press that is due.
Step tick(double at, Events expected = {})
{
    return {at, std::nullopt, std::move(expected), passes};
}

struct Scenario
{
    const char *name;
    ActionShortcuts shortcuts;
    bool askAnythingEnabled;
    std::vector<Step> steps;
};

// The shortcuts are the same as with Ask on. The flag passed beside them decides whether Fn +
// Space fires Ask or cancels the press.
ActionShortcuts defaultsAskOff()
{
    return ActionShortcuts::defaults();
}

void play(const Scenario &scenario)
{
    SCOPED_TRACE(scenario.name);
    ShortcutRouter router(scenario.shortcuts, scenario.askAnythingEnabled);
    for (size_t index = 0; index < scenario.steps.size(); ++index) {
        const Step &step = scenario.steps[index];
        SCOPED_TRACE("step " + std::to_string(index + 1));
        // A copy, since the scenario is constant and the stamps are about to be shifted.
        Events expected = step.expected;
        // The router gets its times from the same sum of `t0` and the offset, so the doubles can
        // be compared exactly: 0.3 turns into the same value on both sides.
        for (RoutedShortcutEvent &event : expected)
            event.timestamp += t0;
        if (step.event) {
            EXPECT_EQ(router.route(*step.event, t0 + step.at), expected);
            // Asked right after `route`, because the answer is about the event routed last.
            EXPECT_EQ(router.consumesEvent(), step.fate == swallowed);
        } else {
            // The half-second limit can be hit exactly: a press at 0 is 5000.25 and a tick at 0.5
            // is 5000.75, and a double holds both without rounding.
            EXPECT_EQ(router.tick(t0 + step.at), expected);
        }
    }
}

// By default Fn alone means dictation and Fn with Left Shift means translation, so an Fn press is
// only provisional at first. Held for half a second it becomes dictation, and let go sooner it
// becomes a press and a release at once. Left Shift turns it into translation, and a key that
// completes no shortcut cancels it. A promoted press is stamped with the moment Fn went down: a
// hold from 0 that is promoted at 0.5 is reported as pressed at 0.
TEST(ShortcutRouterTest, FunctionKeyWithTheDefaultShortcuts)
{
    // An overdue promotion comes before the event that reveals it. With Fn down at 0, Left Shift
    // at 0.2 makes translation, but at 0.7 it brings out the dictation press stamped 0 and passes
    // through itself. After a cancel the router stays locked until all keys are up: Space pressed
    // again at 1 does nothing, and Fn counts again at 1.5, after its release at 1.2. Even while
    // locked, the strokes of Fn itself are swallowed, because a shortcut of Fn alone is set.
    const Scenario scenarios[] = {
        {"a tap shorter than the hold-back is a press and a release together", defaultsAskOff(),
            false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                tick(0.2),
                on(0.3, fnUp(), {pressed(dictation, 0), released(dictation, 0.3)}, swallowed),
                tick(0.5),
                on(1, fnDown(), {began(dictation, 1)}, swallowed),
            }},
        {"a hold is pressed from the moment Fn went down", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                tick(0.49),
                tick(0.5, {pressed(dictation, 0)}),
                tick(0.7),
                on(2, fnUp(), {released(dictation, 2)}, swallowed),
                on(3, fnDown(), {began(dictation, 3)}, swallowed),
            }},
        {"a release after a missed timer still yields both events", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.8, fnUp(), {pressed(dictation, 0), released(dictation, 0.8)}, swallowed),
            }},
        {"an event after a missed timer promotes the held press first", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.7, flags(leftShiftKey, M::function | leftShift), {pressed(dictation, 0)},
                    passes),
                on(0.8, flags(leftShiftKey, M::function), {}, passes),
                on(0.9, fnUp(), {released(dictation, 0.9)}, swallowed),
            }},
        {"Fn then Left Shift completes the translation shortcut", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.2, flags(leftShiftKey, M::function | leftShift), {pressed(translation, 0.2)},
                    swallowed),
                tick(0.5),
                on(0.9, flags(leftShiftKey, M::function), {released(translation, 0.9)}, swallowed),
                on(1, fnUp(), {}, swallowed),
                on(1.5, fnDown(), {began(dictation, 1.5)}, swallowed),
            }},
        {"Left Shift then Fn fires the translation on the Fn press", defaultsAskOff(), false,
            {
                on(0, flags(leftShiftKey, leftShift), {}, passes),
                on(0.1, fnDown(leftShift), {pressed(translation, 0.1)}, swallowed),
                on(0.4, fnUp(leftShift), {released(translation, 0.4)}, swallowed),
                on(0.5, flags(leftShiftKey, {}), {}, passes),
            }},
        {"Fn then Space cancels and locks until everything is up", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.1, keyDown(spaceKey, M::function), {cancelled(dictation, 0.1)}, passes),
                tick(0.6),
                on(0.7, flags(leftShiftKey, M::function | leftShift), {}, passes),
                on(0.8, flags(leftShiftKey, M::function), {}, passes),
                on(0.9, keyUp(spaceKey, M::function), {}, passes),
                on(1, keyDown(spaceKey, M::function), {}, passes),
                on(1.1, keyUp(spaceKey, M::function), {}, passes),
                on(1.2, fnUp(), {}, swallowed),
                on(1.5, fnDown(), {began(dictation, 1.5)}, swallowed),
            }},
        {"Fn then the other Shift is no shortcut and cancels", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.1, flags(rightShiftKey, M::function | rightShift), {cancelled(dictation, 0.1)},
                    passes),
                on(0.2, fnUp(rightShift), {}, swallowed),
                on(0.3, flags(rightShiftKey, {}), {}, passes),
                on(0.4, fnDown(), {began(dictation, 0.4)}, swallowed),
            }},
        {"with Ask on, Fn + Space fires Ask and swallows the Space key",
            ActionShortcuts::defaults(), true,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.1, keyDown(spaceKey, M::function), {pressed(askAnything, 0.1)}, swallowed),
                on(0.2, repeat(spaceKey, M::function), {}, swallowed),
                on(0.3, keyUp(spaceKey, M::function), {released(askAnything, 0.3)}, swallowed),
                on(0.4, fnUp(), {}, swallowed),
            }},
        {"Fn alone fires at once when no other shortcut uses Fn", {{fnAlone}, {controlOptionD}, {}},
            false,
            {
                on(0, fnDown(), {pressed(dictation, 0)}, swallowed),
                tick(0.5),
                on(0.8, fnUp(), {released(dictation, 0.8)}, swallowed),
            }},
        {"Fn alone waits for keys held before it", {{fnAlone}, {controlOptionD}, {}}, false,
            {
                on(0, keyDown(kKey), {}, passes),
                on(0.1, fnDown(), {}, swallowed),
                on(0.2, keyUp(kKey, M::function), {}, passes),
                on(0.3, fnUp(), {}, swallowed),
                on(0.4, fnDown(), {pressed(dictation, 0.4)}, swallowed),
            }},
    };
    // Several scenarios end with one more press, which shows that the router is ready again after
    // what came before.
    for (const Scenario &scenario : scenarios)
        play(scenario);
}

// Key shortcuts need no hold-back and fire as the key goes down. The modifiers must match exactly,
// so one too many or one too few prevents the match. Pressing D again at 0.6 with Control and
// Option still held does nothing and passes. The shortcut fires again at 1.2, after both modifiers
// have been up.
TEST(ShortcutRouterTest, KeyShortcuts)
{
    // The lists are for dictation, translation and Ask, in that order; the last is empty here.
    const ActionShortcuts shortcuts {{controlOptionD}, {shiftCommandK}, {}};
    // The shortcut ends with the first of its keys to go up. When Control is let go at 0.3,
    // dictation is released on that change, which is swallowed. The repeat of D at 0.4 and its
    // release at 0.5 report nothing but are swallowed as well, since the application never saw D
    // go down. The next D, at 0.7 with all keys up before it, passes as plain typing.
    const Scenario scenarios[] = {
        {"press, repeats and release are swallowed", shortcuts, false,
            {
                on(0, flags(controlKey, M::control), {}, passes),
                on(0.1, flags(optionKey, controlOption), {}, passes),
                on(0.2, keyDown(dKey, controlOption), {pressed(dictation, 0.2)}, swallowed),
                on(0.3, repeat(dKey, controlOption), {}, swallowed),
                on(0.4, repeat(dKey, controlOption), {}, swallowed),
                on(0.5, keyUp(dKey, controlOption), {released(dictation, 0.5)}, swallowed),
                on(0.6, keyDown(dKey, controlOption), {}, passes),
                on(0.7, keyUp(dKey, controlOption), {}, passes),
                on(0.8, flags(optionKey, M::control), {}, passes),
                on(0.9, flags(controlKey, {}), {}, passes),
                on(1, flags(controlKey, M::control), {}, passes),
                on(1.1, flags(optionKey, controlOption), {}, passes),
                on(1.2, keyDown(dKey, controlOption), {pressed(dictation, 1.2)}, swallowed),
            }},
        {"letting go of a modifier first releases on that change", shortcuts, false,
            {
                on(0, flags(controlKey, M::control), {}, passes),
                on(0.1, flags(optionKey, controlOption), {}, passes),
                on(0.2, keyDown(dKey, controlOption), {pressed(dictation, 0.2)}, swallowed),
                on(0.3, flags(controlKey, M::option), {released(dictation, 0.3)}, swallowed),
                on(0.4, repeat(dKey, M::option), {}, swallowed),
                on(0.5, keyUp(dKey, M::option), {}, swallowed),
                on(0.6, flags(optionKey, {}), {}, passes),
                on(0.7, keyDown(dKey), {}, passes),
            }},
        {"an extra modifier prevents the match", shortcuts, false,
            {
                on(0, keyDown(dKey, controlOption | leftShift), {}, passes),
                on(0.1, keyUp(dKey, controlOption | leftShift), {}, passes),
                on(0.2, keyDown(dKey, M::control), {}, passes),
                on(0.3, keyUp(dKey, M::control), {}, passes),
                on(0.4, keyDown(dKey, controlOption), {pressed(dictation, 0.4)}, swallowed),
            }},
        {"a shortcut naming no side takes the right Shift", shortcuts, false,
            {
                on(0, keyDown(kKey, M::command | rightShift), {pressed(translation, 0)}, swallowed),
                on(0.1, flags(rightShiftKey, M::command), {released(translation, 0.1)}, swallowed),
                on(0.2, keyUp(kKey, M::command), {}, swallowed),
            }},
        {"a shortcut naming no side takes the left Shift", shortcuts, false,
            {
                on(0, keyDown(kKey, M::command | leftShift), {pressed(translation, 0)}, swallowed),
                on(0.1, keyUp(kKey, M::command | leftShift), {released(translation, 0.1)},
                    swallowed),
            }},
        {"a shortcut naming a side rejects the other",
            {{controlOptionD}, {GlobalShortcut {kKey, M::command | leftShift, u"K"_s}}, {}}, false,
            {
                on(0, keyDown(kKey, M::command | rightShift), {}, passes),
                on(0.1, keyUp(kKey, M::command | rightShift), {}, passes),
                on(0.2, keyDown(kKey, M::command | leftShift), {pressed(translation, 0.2)},
                    swallowed),
            }},
    };
    for (const Scenario &scenario : scenarios)
        play(scenario);
}

// Escape passes in each of these cases, so the application can use it too. What it reports depends
// on the state: a pending Fn press is answered with a provisional cancel, anything else with a
// plain one. Repeats of a held Escape report nothing more.
TEST(ShortcutRouterTest, EscapeCancelsAndIsNeverSwallowed)
{
    // Gives translation a second shortcut with a key. It fires as soon as D goes down, so Escape
    // meets a shortcut that is already pressed instead of a pending one.
    const ActionShortcuts withKey {{fnAlone}, {fnLeftShift, controlOptionD}, {}};
    // After Escape at 0.1 the held shortcut counts as finished. D going up at 0.2 is still
    // swallowed, to match its swallowed press, but no release is reported. With Fn pending, the
    // tick at 0.6 must not promote the cancelled press, and Fn works again once everything is up.
    const Scenario scenarios[] = {
        {"while nothing is pending", defaultsAskOff(), false,
            {
                on(0, keyDown(escapeKey), {cancel(0)}, passes),
                on(0.1, repeat(escapeKey), {}, passes),
                on(0.2, keyUp(escapeKey), {}, passes),
                on(0.3, fnDown(), {began(dictation, 0.3)}, swallowed),
            }},
        {"while a Fn press is pending", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.1, keyDown(escapeKey, M::function), {cancelled(dictation, 0.1)}, passes),
                tick(0.6),
                on(0.7, keyUp(escapeKey, M::function), {}, passes),
                on(0.8, fnUp(), {}, swallowed),
                on(0.9, fnDown(), {began(dictation, 0.9)}, swallowed),
            }},
        {"while a shortcut is held, which then never reports its release", withKey, false,
            {
                on(0, keyDown(dKey, controlOption), {pressed(translation, 0)}, swallowed),
                on(0.1, keyDown(escapeKey, controlOption), {cancel(0.1)}, passes),
                on(0.2, keyUp(dKey, controlOption), {}, swallowed),
                on(0.3, flags(controlKey, {}), {}, passes),
            }},
    };
    for (const Scenario &scenario : scenarios)
        play(scenario);
}

// Fn can show up as a flag change, as the Globe key, or as both for a single stroke. The router
// has to make one press of it, whichever source comes first, and swallow the echo together with
// the stroke itself.
TEST(ShortcutRouterTest, GlobeKeyAndFnFlagAreOneKey)
{
    // No shortcut is Fn alone, so a bare Fn stroke has no use here and goes on to the application.
    // Translation still needs Fn with Left Shift.
    const ActionShortcuts noFunctionAlone {{controlOptionD}, {fnLeftShift}, {}};
    // In the first scenario the Globe press at 0.02 takes over, so the flag going up at 0.2 ends
    // nothing and the stroke lasts until 0.25. A flag press at 0.3 is only 0.05 after that release
    // and counts as an echo, while one at 0.45 is 0.2 after it and begins a new press. In the last
    // scenario a repeat shares the fate of its press: passed at 0.6, where nothing had fired, and
    // swallowed at 1.2, where translation had.
    const Scenario scenarios[] = {
        {"one stroke reported by both sources is one tap", defaultsAskOff(), false,
            {
                on(0, fnDown(), {began(dictation, 0)}, swallowed),
                on(0.02, keyDown(globeKey, M::function), {}, swallowed),
                on(0.1, repeat(globeKey, M::function), {}, swallowed),
                // The Globe key took the press over: only its release ends it.
                on(0.2, fnUp(), {}, swallowed),
                on(0.25, keyUp(globeKey), {pressed(dictation, 0), released(dictation, 0.25)},
                    swallowed),
                // The echo of a second press through the other source is ignored...
                on(0.3, fnDown(), {}, swallowed),
                on(0.32, fnUp(), {}, swallowed),
                // ...but not a real press a little later.
                on(0.45, fnDown(), {began(dictation, 0.45)}, swallowed),
            }},
        {"the Globe key alone", defaultsAskOff(), false,
            {
                on(0, keyDown(globeKey, M::function), {began(dictation, 0)}, swallowed),
                tick(0.5, {pressed(dictation, 0)}),
                on(0.6, repeat(globeKey, M::function), {}, swallowed),
                on(0.9, keyUp(globeKey), {released(dictation, 0.9)}, swallowed),
            }},
        {"without a Fn-alone shortcut they pass unless they fire one", noFunctionAlone, false,
            {
                on(0, fnDown(), {}, passes),
                on(0.1, fnUp(), {}, passes),
                on(0.5, keyDown(globeKey, M::function), {}, passes),
                on(0.6, repeat(globeKey, M::function), {}, passes),
                on(0.7, keyUp(globeKey), {}, passes),
                on(1, flags(leftShiftKey, leftShift), {}, passes),
                on(1.1, keyDown(globeKey, M::function | leftShift), {pressed(translation, 1.1)},
                    swallowed),
                on(1.2, repeat(globeKey, M::function | leftShift), {}, swallowed),
                on(1.3, keyUp(globeKey, leftShift), {released(translation, 1.3)}, swallowed),
                on(1.4, flags(leftShiftKey, {}), {}, passes),
            }},
    };
    for (const Scenario &scenario : scenarios)
        play(scenario);
}

// Calls the router directly instead of using a table, because a table has no step for a reset.
TEST(ShortcutRouterTest, ResetForgetsPressesAndKeepsShortcuts)
{
    ShortcutRouter router(defaultsAskOff(), false);
    EXPECT_EQ(router.route(fnDown(), t0), Events {began(dictation, t0)});
    // Holds the action and the time Fn went down, not the time at which the press would be
    // promoted.
    EXPECT_EQ(router.pending(), (ShortcutRouter::Pending {dictation, t0}));

    router.reset();
    EXPECT_EQ(router.pending(), std::nullopt);
    // The last event, the Fn press, had been swallowed, so the reset must clear this answer as
    // well.
    EXPECT_FALSE(router.consumesEvent());
    // A full second is well past the half-second hold-back, so a press that was still remembered
    // would be promoted here.
    EXPECT_EQ(router.tick(t0 + 1), Events {});
    // The shortcuts and the Ask setting are configuration, not state of a press, so the same
    // router can go on with them.
    EXPECT_EQ(router.shortcuts(), defaultsAskOff());
    EXPECT_FALSE(router.askAnythingEnabled());

    // The release of the forgotten press is no tap, and the next press starts afresh.
    EXPECT_EQ(router.route(fnUp(), t0 + 1.1), Events {});
    // "Began" rather than "pressed" shows that Fn + Left Shift is still known and Fn is held back
    // as before.
    EXPECT_EQ(router.route(fnDown(), t0 + 2), Events {began(dictation, t0 + 2)});
}

} // namespace
