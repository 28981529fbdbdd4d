#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"

// The key codes and keyboard events the hot-key tests feed the router, the interpreter and the
// monitor with: codes as stored shortcuts keep them.
namespace Quillo::TestHotKeys {

inline constexpr quint16 aKey = 0;
inline constexpr quint16 dKey = 2;
inline constexpr quint16 kKey = 40;
inline constexpr quint16 spaceKey = 49;
inline constexpr quint16 escapeKey = 53;
inline constexpr quint16 leftShiftKey = 56;
inline constexpr quint16 optionKey = 58;
inline constexpr quint16 controlKey = 59;
inline constexpr quint16 rightShiftKey = 60;
inline constexpr quint16 fnKey = 63;
inline constexpr quint16 globeKey = 179;

inline const GlobalShortcut controlOptionD {
    dKey, ShortcutModifiers::control | ShortcutModifiers::option, QStringLiteral("D")};

inline HotKeyEvent flags(quint16 key, ShortcutModifiers modifiers)
{
    return {HotKeyEvent::Kind::flagsChanged, key, modifiers, false};
}

inline HotKeyEvent keyDown(quint16 key, ShortcutModifiers modifiers = {})
{
    return {HotKeyEvent::Kind::keyDown, key, modifiers, false};
}

inline HotKeyEvent keyUp(quint16 key, ShortcutModifiers modifiers = {})
{
    return {HotKeyEvent::Kind::keyUp, key, modifiers, false};
}

} // namespace Quillo::TestHotKeys
