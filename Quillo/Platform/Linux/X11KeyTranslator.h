#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"

#include <QList>
#include <QtGlobal>

#include <array>
#include <bitset>
#include <functional>
#include <optional>

namespace Quillo {

// Turns X key presses and releases into the events of the global shortcuts. It is the one place
// where X keys meet the key codes and modifier names that shortcuts are stored with, which are
// the macOS virtual key codes and modifier flags of the preferences:
// - a key's code is the one of its position on the ANSI layout, found by the keysym it types
//   (the table in the source file);
// - Super is Command, Alt is Option, Ctrl is Control, Shift is Shift, and Right Ctrl plays the
//   Fn/Globe key (never a Control).
// X's raw key events carry neither keysym nor modifier state, so the translator looks keycodes
// up in a table made from the keymap and follows the modifier keys itself.
//
// Keys our table does not know still produce events, with a code of their own above every
// stored key code: they count as keys held, and no shortcut can use them.
class X11KeyTranslator
{
public:
    // The keysym of the first group and level of a keycode; 0 when there is none.
    using KeysymLookup = std::function<unsigned long(quint8 keycode)>;

    // What a key means to the shortcuts. The modifier roles tell left and right apart.
    enum class Role : quint8 {
        key,
        leftShift,
        rightShift,
        control,
        function,
        leftOption,
        rightOption,
        leftCommand,
        rightCommand,
    };

    static constexpr quint16 unmappedKeyCodeBase = 0x1000;

    // The macOS key code and role of a keysym; nullopt for keys we do not translate.
    static std::optional<std::pair<quint16, Role>> lookUp(unsigned long keysym);

    // Rebuilds the table for keycodes `first` to `last`; forgets which keys are down.
    void setKeymap(quint8 first, quint8 last, const KeysymLookup &keysym);
    // One press or release. nullopt when nothing changed for the shortcuts (a modifier already
    // down pressed again, a modifier released that was never seen going down).
    std::optional<HotKeyEvent> translate(quint8 keycode, bool press);
    // The keycodes of this keymap that produce a macOS key code.
    QList<quint8> keycodes(quint16 macKeyCode) const;
    // The keycodes whose key plays this role.
    QList<quint8> keycodes(Role role) const;
    // Forgets which keys are down.
    void releaseAll();

private:
    struct Entry
    {
        quint16 keyCode = 0;
        Role role = Role::key;
        bool mapped = false;
    };

    ShortcutModifiers modifiers() const;

    std::array<Entry, 256> table {};
    std::bitset<256> down;
    // How many keys of each role are down.
    std::array<quint8, 9> roleCounts {};
};

} // namespace Quillo
