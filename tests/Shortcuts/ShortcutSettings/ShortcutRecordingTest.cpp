/*
 * Feeds key strokes to a ShortcutRecording without a window or an X server and checks the steps it
 * answers with: an offer, a rejection or a cancel. Strokes first pass through a real
 * X11KeyTranslator with a small keymap of the tests' own, so translation and recording are tested
 * together. One test hands over HotKeyEvents directly, for a sequence that the strokes here do not
 * produce. The last test checks the labels that key codes and typed characters lead to.
 */
#include "Shortcuts/ShortcutSettings/ShortcutRecording.h"

#include "Platform/Linux/X11KeyTranslator.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Step = ShortcutRecording::Step;
using Kind = Step::Kind;

// The keys of the tests, by keysym, on a keyboard of their own: keycode 8 onwards, in this order.
constexpr unsigned long keys[] = {XK_Control_R, XK_Shift_L, XK_Shift_R, XK_Super_L, XK_Alt_L,
    XK_Control_L, XK_a, XK_k, XK_space, XK_Escape, XK_F5};

struct Stroke
{
    unsigned long keysym;
    bool press;
};

Stroke down(unsigned long keysym)
{
    return {keysym, true};
}
Stroke up(unsigned long keysym)
{
    return {keysym, false};
}

// Types `strokes` through the translator the desktop uses into a fresh recording and keeps every
// step that says something.
QList<Step> record(const QList<Stroke> &strokes)
{
    // Eleven keys take keycodes 8 to 18, and the lookup turns a keycode back into its keysym by
    // subtracting 8. A new translator and recording for each call keep held keys from reaching the
    // next row.
    X11KeyTranslator translator;
    translator.setKeymap(
        8, 8 + std::size(keys) - 1, [](quint8 keycode) { return keys[keycode - 8]; });
    ShortcutRecording recording;
    QList<Step> steps;
    double now = 100;
    for (const Stroke &stroke : strokes) {
        // The reverse lookup: XK_k has index 7 and so keycode 15. A keysym missing from `keys`
        // would give 19, outside the keymap, so it has to be added there first.
        const auto keycode = quint8(
            8 + (std::find(std::begin(keys), std::end(keys), stroke.keysym) - std::begin(keys)));
        const auto event = translator.translate(keycode, stroke.press);
        // A stroke that translates to nothing never reaches the recording, and the clock does not
        // advance for it.
        if (!event)
            continue;
        // Only the two letters bring characters, in lower case; the labels "Space" and "F5" must
        // therefore come from the key code, and "K" from capitalising.
        const QString characters = stroke.keysym == XK_a ? u"a"_s
            : stroke.keysym == XK_k                      ? u"k"_s
                                                         : QString();
        const Step step = recording.handle(*event, now += 0.1, characters);
        if (step.kind != Kind::none)
            steps.append(step);
    }
    return steps;
}

// Builds the expected step for an offer; its message key stays empty, as the shortcut does in a
// rejection.
Step offer(std::optional<quint16> keyCode, ShortcutModifiers modifiers,
    std::optional<QString> label = std::nullopt)
{
    return {Kind::offer, {keyCode, modifiers, label}, {}};
}

Step rejection(const char16_t *key)
{
    return {Kind::reject, {}, QString::fromUtf16(key)};
}

constexpr ShortcutModifiers fnLeftShift
    = ShortcutModifiers::function | ShortcutModifiers::shift | ShortcutModifiers::leftShift;

TEST(ShortcutRecordingTest, TurnsKeyStrokesIntoOffersAndRejections)
{
    // A key is judged when it is pressed, modifiers alone only on release, since a key might still
    // follow. Nothing ends the recording after an offer here, so in Super+K the release of Super
    // adds a rejection. With Right Ctrl and Left Shift the first release offers everything that
    // was held, whichever goes up first, and the second says nothing. Both Shifts with Right Ctrl
    // likewise give one rejection for three releases.
    const struct
    {
        const char *name;
        QList<Stroke> strokes;
        QList<Step> steps;
    } cases[] {
        {"Super+K", {down(XK_Super_L), down(XK_k), up(XK_k), up(XK_Super_L)},
            {offer(40, ShortcutModifiers::command, u"K"_s),
                rejection(u"settings.shortcut.error.modifier_only")}},
        {"Space with Right Ctrl held", {down(XK_Control_R), down(XK_space)},
            {offer(49, ShortcutModifiers::function, u"Space"_s)}},
        {"A alone", {down(XK_a), up(XK_a)},
            {rejection(u"settings.shortcut.error.modifier_required")}},
        {"Shift+A, then Shift released", {down(XK_Shift_L), down(XK_a), up(XK_a), up(XK_Shift_L)},
            {rejection(u"settings.shortcut.error.modifier_required"),
                rejection(u"settings.shortcut.error.modifier_only")}},
        {"Right Ctrl tapped", {down(XK_Control_R), up(XK_Control_R)},
            {offer(std::nullopt, ShortcutModifiers::function)}},
        {"Right Ctrl and Left Shift, Shift released first",
            {down(XK_Control_R), down(XK_Shift_L), up(XK_Shift_L), up(XK_Control_R)},
            {offer(std::nullopt, fnLeftShift)}},
        {"Right Ctrl and Left Shift, Right Ctrl released first",
            {down(XK_Control_R), down(XK_Shift_L), up(XK_Control_R), up(XK_Shift_L)},
            {offer(std::nullopt, fnLeftShift)}},
        {"Left Shift, then Right Ctrl",
            {down(XK_Shift_L), down(XK_Control_R), up(XK_Control_R), up(XK_Shift_L)},
            {offer(std::nullopt, fnLeftShift)}},
        {"Right Ctrl with both Shifts",
            {down(XK_Control_R), down(XK_Shift_L), down(XK_Shift_R), up(XK_Shift_R), up(XK_Shift_L),
                up(XK_Control_R)},
            {rejection(u"settings.shortcut.error.modifier_only")}},
        {"Super alone", {down(XK_Super_L), up(XK_Super_L)},
            {rejection(u"settings.shortcut.error.modifier_only")}},
        {"Left Ctrl alone is a Control, never Fn", {down(XK_Control_L), up(XK_Control_L)},
            {rejection(u"settings.shortcut.error.modifier_only")}},
        {"Right Ctrl with Alt cannot be modifier-only",
            {down(XK_Control_R), down(XK_Alt_L), up(XK_Alt_L), up(XK_Control_R)},
            {rejection(u"settings.shortcut.error.modifier_only")}},
        {"Escape with a modifier held", {down(XK_Super_L), down(XK_Escape)},
            {{Kind::cancel, {}, {}}}},
        {"an auto-repeat is a press of a key already down",
            {down(XK_Alt_L), down(XK_F5), down(XK_F5), down(XK_F5)},
            {offer(96, ShortcutModifiers::option, u"F5"_s)}},
    };
    for (const auto &[name, strokes, steps] : cases)
        EXPECT_EQ(record(strokes), steps) << name;
}

TEST(ShortcutRecordingTest, TheEchoOfFnThroughTheGlobeKeyLeavesFnHeld)
{
    // The globe key's press follows the function bit at once and carries no modifiers; it must
    // neither clear the bit nor count as the shortcut's key.
    ShortcutRecording recording;
    const HotKeyEvent fnDown {
        HotKeyEvent::Kind::flagsChanged, HotKeyEvent::functionKeyCode, ShortcutModifiers::function};
    const HotKeyEvent globeDown {HotKeyEvent::Kind::keyDown, HotKeyEvent::globeKeyCode, {}};
    const HotKeyEvent space {HotKeyEvent::Kind::keyDown, 49, {}};
    EXPECT_EQ(recording.handle(fnDown, 1.0).kind, Kind::none);
    EXPECT_EQ(recording.handle(globeDown, 1.01).kind, Kind::none);
    // The Space event has no modifiers of its own, so the function bit in the offer is the one the
    // recording remembered.
    EXPECT_EQ(
        recording.handle(space, 1.1, u" "_s), offer(49, ShortcutModifiers::function, u"Space"_s));
}

TEST(ShortcutRecordingTest, LabelsNameTheKeysThatTypeNothingReadable)
{
    // Keys with a name of their own keep it whatever they type, so Return's "\r" is not used.
    // Otherwise the typed text is capitalised, and when it is only blanks the label falls back to
    // the code, as in "Key 10".
    EXPECT_EQ(shortcutKeyLabel(49, u" "_s), u"Space"_s);
    EXPECT_EQ(shortcutKeyLabel(36, u"\r"_s), u"Return"_s);
    EXPECT_EQ(shortcutKeyLabel(123, {}), u"Left"_s);
    EXPECT_EQ(shortcutKeyLabel(40, u"k"_s), u"K"_s);
    EXPECT_EQ(shortcutKeyLabel(10, u" \t"_s), u"Key 10"_s);
    EXPECT_EQ(shortcutKeyLabel(51, u"\b"_s), u"Backspace"_s);
    // The keypad's keys type what keys of the main block type; they keep their own names.
    EXPECT_EQ(shortcutKeyLabel(83, u"1"_s), u"Num 1"_s);
    EXPECT_EQ(shortcutKeyLabel(69, u"+"_s), u"Num +"_s);
    EXPECT_EQ(shortcutKeyLabel(76, u"\r"_s), u"Num Enter"_s);
    EXPECT_EQ(shortcutKeyLabel(110, {}), u"Menu"_s);
}

} // namespace
