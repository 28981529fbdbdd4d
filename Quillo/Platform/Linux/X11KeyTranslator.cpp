/*
 * Translates X keycodes through a 256-entry table that setKeymap() fills by looking up each key's
 * keysym. translate() then keeps a bit for each key that is down and a count for each role, from
 * which the modifiers of an event are worked out. The bits and counts must agree, so they are
 * changed together and cleared whenever the table is rebuilt.
 */
#include "Platform/Linux/X11KeyTranslator.h"

#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace Quillo {

namespace {

using Role = X11KeyTranslator::Role;

// One row of the table below. Several keysyms may share a key code, but a keysym should have one
// row, since the search stops at the first match.
struct KeysymMapping
{
    unsigned long keysym;
    quint16 keyCode;
    // Ordinary keys leave this out; only modifier rows name a role.
    Role role = Role::key;
};

// macOS virtual key codes (ANSI layout positions) by the keysym a key types.
constexpr KeysymMapping keysymMappings[] = {
    {XK_a, 0},
    {XK_s, 1},
    {XK_d, 2},
    {XK_f, 3},
    {XK_h, 4},
    {XK_g, 5},
    {XK_z, 6},
    {XK_x, 7},
    {XK_c, 8},
    {XK_v, 9},
    {XK_b, 11},
    {XK_q, 12},
    {XK_w, 13},
    {XK_e, 14},
    {XK_r, 15},
    {XK_y, 16},
    {XK_t, 17},
    {XK_1, 18},
    {XK_2, 19},
    {XK_3, 20},
    {XK_4, 21},
    {XK_6, 22},
    {XK_5, 23},
    {XK_equal, 24},
    {XK_9, 25},
    {XK_7, 26},
    {XK_minus, 27},
    {XK_8, 28},
    {XK_0, 29},
    {XK_bracketright, 30},
    {XK_o, 31},
    {XK_u, 32},
    {XK_bracketleft, 33},
    {XK_i, 34},
    {XK_p, 35},
    {XK_Return, 36},
    {XK_l, 37},
    {XK_j, 38},
    {XK_apostrophe, 39},
    {XK_k, 40},
    {XK_semicolon, 41},
    {XK_backslash, 42},
    {XK_comma, 43},
    {XK_slash, 44},
    {XK_n, 45},
    {XK_m, 46},
    {XK_period, 47},
    {XK_Tab, 48},
    {XK_ISO_Left_Tab, 48},
    {XK_space, 49},
    {XK_grave, 50},
    {XK_BackSpace, 51},
    {XK_Escape, HotKeyEvent::escapeKeyCode},
    {XK_Super_R, 54, Role::rightCommand},
    {XK_Super_L, 55, Role::leftCommand},
    {XK_Shift_L, 56, Role::leftShift},
    {XK_Alt_L, 58, Role::leftOption},
    {XK_Control_L, 59, Role::control},
    {XK_Shift_R, 60, Role::rightShift},
    {XK_Alt_R, 61, Role::rightOption},
    {XK_Control_R, HotKeyEvent::functionKeyCode, Role::function},
    {XK_F17, 64},
    {XK_F18, 79},
    {XK_F19, 80},
    {XK_F20, 90},
    {XK_F5, 96},
    {XK_F6, 97},
    {XK_F7, 98},
    {XK_F3, 99},
    {XK_F8, 100},
    {XK_F9, 101},
    {XK_F11, 103},
    {XK_F13, 105},
    {XK_F16, 106},
    {XK_F14, 107},
    {XK_F10, 109},
    {XK_F12, 111},
    {XK_F15, 113},
    {XK_Insert, 114},
    {XK_Home, 115},
    {XK_Prior, 116},
    {XK_Delete, 117},
    {XK_F4, 118},
    {XK_End, 119},
    {XK_F2, 120},
    {XK_Next, 121},
    {XK_F1, 122},
    {XK_Left, 123},
    {XK_Right, 124},
    {XK_Down, 125},
    {XK_Up, 126},
    {XK_Menu, 110},
    // The numeric keypad, by the keysym of either Num Lock state: the first level of its keys is
    // usually the one without Num Lock (KP_End for 1).
    {XK_KP_Decimal, 65},
    {XK_KP_Separator, 65},
    {XK_KP_Delete, 65},
    {XK_KP_Multiply, 67},
    {XK_KP_Add, 69},
    {XK_Clear, 71},
    {XK_KP_Divide, 75},
    {XK_KP_Enter, 76},
    {XK_KP_Subtract, 78},
    {XK_KP_Equal, 81},
    {XK_KP_0, 82},
    {XK_KP_Insert, 82},
    {XK_KP_1, 83},
    {XK_KP_End, 83},
    {XK_KP_2, 84},
    {XK_KP_Down, 84},
    {XK_KP_3, 85},
    {XK_KP_Next, 85},
    {XK_KP_4, 86},
    {XK_KP_Left, 86},
    {XK_KP_5, 87},
    {XK_KP_Begin, 87},
    {XK_KP_6, 88},
    {XK_KP_Right, 88},
    {XK_KP_7, 89},
    {XK_KP_Home, 89},
    {XK_KP_8, 91},
    {XK_KP_Up, 91},
    {XK_KP_9, 92},
    {XK_KP_Prior, 92},
};

// The keycodes whose entry is mapped and `matches`.
template<typename Table, typename Matches>
QList<quint8> mappedKeycodes(const Table &table, Matches matches)
{
    // The result is in ascending order, and empty when nothing matches. The counter is an int
    // because a quint8 would wrap from 255 to 0 and never reach 256.
    QList<quint8> found;
    for (int keycode = 0; keycode < int(table.size()); ++keycode) {
        if (table[keycode].mapped && matches(table[keycode]))
            found.append(quint8(keycode));
    }
    return found;
}

} // namespace

// For example XK_Q (0x51) becomes XK_q (0x71) and gives key code 12 with Role::key.
std::optional<std::pair<quint16, Role>> X11KeyTranslator::lookUp(unsigned long keysym)
{
    // Letters may come as capitals from keymaps whose first level is shifted.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    const auto found = std::find_if(std::begin(keysymMappings), std::end(keysymMappings),
        [keysym](const KeysymMapping &mapping) { return mapping.keysym == keysym; });
    if (found == std::end(keysymMappings))
        return std::nullopt;
    return std::pair {found->keyCode, found->role};
}

void X11KeyTranslator::setKeymap(quint8 first, quint8 last, const KeysymLookup &keysym)
{
    // All 256 entries are rewritten, so a keycode outside the range does not keep its meaning from
    // an earlier keymap.
    for (int keycode = 0; keycode < int(table.size()); ++keycode) {
        // An unknown key gets a code of its own: keycode 200 (0xC8) becomes 0x10C8.
        Entry entry {quint16(unmappedKeyCodeBase + keycode), Role::key, false};
        if (keycode >= first && keycode <= last) {
            if (const auto mapping = lookUp(keysym(quint8(keycode))))
                entry = {mapping->first, mapping->second, true};
        }
        table[keycode] = entry;
    }
    // The counts were made with the old roles. If a held key changed its role, its release would
    // lower the count of a role it never raised.
    releaseAll();
}

std::optional<HotKeyEvent> X11KeyTranslator::translate(quint8 keycode, bool press)
{
    // The entry gives the key's meaning, while the down bit is kept by keycode, so two keys with
    // the same meaning are followed apart.
    const Entry &entry = table[keycode];
    const bool wasDown = down[keycode];
    down[keycode] = press;

    if (entry.role != Role::key) {
        // Besides dropping repeats, this keeps the count right: a release without its press would
        // take it from 0 to 255 and leave the modifier held.
        if (press == wasDown)
            return std::nullopt;
        // Two keys may play one role. With both down the count is 2, and releasing one leaves 1,
        // so the modifier stays held.
        quint8 &count = roleCounts[std::size_t(entry.role)];
        count = press ? quint8(count + 1) : quint8(count - 1);
        // The count is already updated, so modifiers() gives the state after this press or
        // release.
        return HotKeyEvent {HotKeyEvent::Kind::flagsChanged, entry.keyCode, modifiers(), false};
    }
    // A key already down is reported again with the last field true, unlike a modifier, whose
    // repeats are dropped.
    if (press)
        return HotKeyEvent {HotKeyEvent::Kind::keyDown, entry.keyCode, modifiers(), wasDown};
    // Sent even if the press was never seen, for instance after releaseAll().
    return HotKeyEvent {HotKeyEvent::Kind::keyUp, entry.keyCode, modifiers(), false};
}

QList<quint8> X11KeyTranslator::keycodes(quint16 macKeyCode) const
{
    return mappedKeycodes(
        table, [macKeyCode](const auto &entry) { return entry.keyCode == macKeyCode; });
}

QList<quint8> X11KeyTranslator::keycodes(Role role) const
{
    // Unknown keys also carry Role::key; the `mapped` test in mappedKeycodes() keeps them out.
    return mappedKeycodes(table, [role](const auto &entry) { return entry.role == role; });
}

void X11KeyTranslator::releaseAll()
{
    // Clearing only one of the two would break the counts. A modifier still physically held is
    // ignored when released and counts again from its next press.
    down.reset();
    roleCounts.fill(0);
}

ShortcutModifiers X11KeyTranslator::modifiers() const
{
    // The role is the index into roleCounts, whose 9 places match the 9 roles; a new role needs a
    // larger array.
    const auto held = [this](Role role) { return roleCounts[std::size_t(role)] > 0; };
    ShortcutModifiers result;
    // Either side is enough: releasing left Command while the right one is down keeps the flag.
    if (held(Role::leftCommand) || held(Role::rightCommand))
        result |= ShortcutModifiers::command;
    if (held(Role::leftOption) || held(Role::rightOption))
        result |= ShortcutModifiers::option;
    if (held(Role::control))
        result |= ShortcutModifiers::control;
    // Shift sets a general flag and one for its side, so with both keys down the result holds all
    // three.
    if (held(Role::leftShift))
        result |= ShortcutModifiers::shift | ShortcutModifiers::leftShift;
    if (held(Role::rightShift))
        result |= ShortcutModifiers::shift | ShortcutModifiers::rightShift;
    if (held(Role::function))
        result |= ShortcutModifiers::function;
    return result;
}

} // namespace Quillo
