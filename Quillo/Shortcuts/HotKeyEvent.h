#pragma once

#include "Shortcuts/GlobalShortcut.h"

#include <QtGlobal>

namespace Quillo {

// One keyboard event as the global shortcuts see it, already in the key codes shortcuts
// are stored with (X11KeyTranslator maps X keys to them).
struct HotKeyEvent
{
    enum class Kind { keyDown, keyUp, flagsChanged };

    // Never recorded as held and never swallowed: Escape must always reach the application.
    static constexpr quint16 escapeKeyCode = 53;
    // Fn reports itself through flag changes of this key...
    static constexpr quint16 functionKeyCode = 63;
    // ...and, on keyboards with a Globe key, also as key presses of this one.
    static constexpr quint16 globeKeyCode = 179;

    Kind kind = Kind::keyDown;
    quint16 keyCode = 0;
    // The modifier keys held according to the event.
    ShortcutModifiers modifiers;
    // An auto-repeated press; only ever set for `keyDown`.
    bool isRepeat = false;

    bool operator==(const HotKeyEvent &) const = default;
};

} // namespace Quillo
