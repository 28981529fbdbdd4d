/*
 * Feeds X11 keycodes to the translator and checks the Mac-style hot key events that come out. A
 * small keymap links keycodes to keysyms, the static lookup links keysyms to Mac key codes, and
 * translate() joins the two while remembering which keys and modifiers are down. Its result
 * therefore depends on the calls before it, so the order of presses and releases within a test
 * matters. Each stateful test builds a translator of its own.
 */
#include "Platform/Linux/X11KeyTranslator.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace Quillo;

namespace {

using M = ShortcutModifiers;
using Kind = HotKeyEvent::Kind;

// Keycodes of the usual evdev keymap.
constexpr quint8 aKey = 38;
constexpr quint8 dKey = 40;
constexpr quint8 leftShiftKey = 50;
constexpr quint8 rightShiftKey = 62;
constexpr quint8 leftControlKey = 37;
constexpr quint8 rightControlKey = 105;
constexpr quint8 leftAltKey = 64;
constexpr quint8 leftSuperKey = 133;
constexpr quint8 escapeKey = 9;
constexpr quint8 unknownKey = 200;

X11KeyTranslator usKeyboard()
{
    const std::map<quint8, unsigned long> keysyms {
        {aKey, XK_a},
        {dKey, XK_d},
        {leftShiftKey, XK_Shift_L},
        {rightShiftKey, XK_Shift_R},
        {leftControlKey, XK_Control_L},
        {rightControlKey, XK_Control_R},
        {leftAltKey, XK_Alt_L},
        {leftSuperKey, XK_Super_L},
        {escapeKey, XK_Escape},
        {unknownKey, XK_Print},
    };
    X11KeyTranslator translator;
    // Keycodes run from 8 to 255 in X11. The callback refers to the local map, so it must be
    // called within setKeymap() and not kept for later.
    translator.setKeymap(8, 255, [&](quint8 keycode) {
        const auto found = keysyms.find(keycode);
        // 0 is NoSymbol, X11's value for a keycode without a keysym.
        return found == keysyms.end() ? 0ul : found->second;
    });
    return translator;
}

HotKeyEvent event(Kind kind, quint16 keyCode, M modifiers, bool isRepeat = false)
{
    return {kind, keyCode, modifiers, isRepeat};
}

// Both cases of a letter share one key code, as XK_a and XK_A give 0, because the code stands for
// the key and not the character.
TEST(X11KeyTranslatorTest, LooksUpMacKeyCodesByKeysym)
{
    struct Case
    {
        unsigned long keysym;
        quint16 keyCode;
    };
    const Case cases[] = {
        {XK_a, 0},
        {XK_A, 0},
        {XK_d, 2},
        {XK_1, 18},
        {XK_0, 29},
        {XK_minus, 27},
        {XK_slash, 44},
        {XK_Return, 36},
        {XK_Tab, 48},
        {XK_space, 49},
        {XK_BackSpace, 51},
        {XK_Escape, 53},
        {XK_Delete, 117},
        {XK_F1, 122},
        {XK_F12, 111},
        {XK_Left, 123},
        {XK_Up, 126},
        {XK_Super_L, 55},
        {XK_Control_R, 63},
        {XK_Menu, 110},
        // The keypad, by its keysyms with and without Num Lock.
        {XK_KP_1, 83},
        {XK_KP_End, 83},
        {XK_KP_0, 82},
        {XK_KP_Insert, 82},
        {XK_KP_5, 87},
        {XK_KP_Begin, 87},
        {XK_KP_9, 92},
        {XK_KP_Prior, 92},
        {XK_KP_Decimal, 65},
        {XK_KP_Delete, 65},
        {XK_KP_Add, 69},
        {XK_KP_Subtract, 78},
        {XK_KP_Multiply, 67},
        {XK_KP_Divide, 75},
        {XK_KP_Equal, 81},
        {XK_KP_Enter, 76},
        {XK_Clear, 71},
    };
    for (const Case &testCase : cases) {
        // Names the failing keysym; the assertion below ends the whole test, so later cases then
        // go unchecked.
        SCOPED_TRACE(testCase.keysym);
        const auto mapping = X11KeyTranslator::lookUp(testCase.keysym);
        ASSERT_TRUE(mapping);
        EXPECT_EQ(mapping->first, testCase.keyCode);
    }
    EXPECT_FALSE(X11KeyTranslator::lookUp(XK_Print));
    EXPECT_FALSE(X11KeyTranslator::lookUp(XK_ISO_Level3_Shift));
}

TEST(X11KeyTranslatorTest, RightControlPlaysFnAndModifiersAreTrackedBySide)
{
    X11KeyTranslator translator = usKeyboard();
    const M leftShift = M::shift | M::leftShift;
    const M bothShifts = leftShift | M::rightShift;

    // Right Control reports key code 63 with function and no control bit, while left Control
    // further down reports 59 with control.
    EXPECT_EQ(
        translator.translate(rightControlKey, true), event(Kind::flagsChanged, 63, M::function));
    EXPECT_EQ(translator.translate(leftShiftKey, true),
        event(Kind::flagsChanged, 56, M::function | leftShift));
    EXPECT_EQ(translator.translate(rightShiftKey, true),
        event(Kind::flagsChanged, 60, M::function | bothShifts));
    // The general shift bit outlives the left side's bit: with both held, releasing the left one
    // leaves shift and rightShift, and only the last release clears shift.
    EXPECT_EQ(translator.translate(leftShiftKey, false),
        event(Kind::flagsChanged, 56, M::function | M::shift | M::rightShift));
    EXPECT_EQ(translator.translate(rightControlKey, false),
        event(Kind::flagsChanged, 63, M::shift | M::rightShift));
    EXPECT_EQ(translator.translate(rightShiftKey, false), event(Kind::flagsChanged, 60, {}));

    EXPECT_EQ(
        translator.translate(leftControlKey, true), event(Kind::flagsChanged, 59, M::control));
    EXPECT_EQ(translator.translate(leftAltKey, true),
        event(Kind::flagsChanged, 58, M::control | M::option));
    EXPECT_EQ(translator.translate(leftSuperKey, true),
        event(Kind::flagsChanged, 55, M::control | M::option | M::command));
    // A modifier pressed again, or released unseen, changes nothing.
    EXPECT_FALSE(translator.translate(leftSuperKey, true));
    EXPECT_FALSE(translator.translate(rightShiftKey, false));

    // Control, Alt and Super are still down here; after releaseAll() the next key carries no
    // modifiers, with no release events needed for them.
    translator.releaseAll();
    EXPECT_EQ(translator.translate(aKey, true), event(Kind::keyDown, 0, {}));
}

TEST(X11KeyTranslatorTest, ASecondPressOfAKeyStillDownIsARepeat)
{
    X11KeyTranslator translator = usKeyboard();
    const M controlOption = M::control | M::option;
    translator.translate(leftControlKey, true);
    translator.translate(leftAltKey, true);

    EXPECT_EQ(translator.translate(dKey, true), event(Kind::keyDown, 2, controlOption));
    // No release came between, so only the last field, isRepeat, differs from the first press.
    EXPECT_EQ(translator.translate(dKey, true), event(Kind::keyDown, 2, controlOption, true));
    EXPECT_EQ(translator.translate(dKey, false), event(Kind::keyUp, 2, controlOption));
    EXPECT_EQ(translator.translate(dKey, true), event(Kind::keyDown, 2, controlOption));
    // D is still held, but a repeat is counted per key, so the first press of Escape is none.
    EXPECT_EQ(translator.translate(escapeKey, true), event(Kind::keyDown, 53, controlOption));
}

TEST(X11KeyTranslatorTest, UnknownKeysCountAsKeysNoShortcutCanUse)
{
    X11KeyTranslator translator = usKeyboard();
    const std::optional<HotKeyEvent> down = translator.translate(unknownKey, true);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->kind, Kind::keyDown);
    EXPECT_GE(down->keyCode, X11KeyTranslator::unmappedKeyCodeBase);
    // The way back finds no keycode for it, unlike key code 2, which leads to the D key.
    EXPECT_TRUE(translator.keycodes(down->keyCode).isEmpty());

    EXPECT_EQ(translator.keycodes(2), QList<quint8> {dKey});
    EXPECT_EQ(
        translator.keycodes(X11KeyTranslator::Role::function), QList<quint8> {rightControlKey});
}

} // namespace
