#pragma once

#include "Shortcuts/HotKeyEvent.h"

#include <QtGlobal>

#include <optional>

namespace Quillo {

// Turns the key presses and releases that a window of ours receives, by their native key codes,
// into the events of the global shortcuts: the stored key codes, and the modifiers held as the
// global shortcuts follow them (the key that plays Fn included). Main thread only.
class KeyEventTranslating
{
public:
    virtual ~KeyEventTranslating() = default;

    // Forgets which keys are down and reads the keyboard map again.
    virtual void reset() = 0;
    // One press or release; nullopt when it changes nothing for the shortcuts.
    virtual std::optional<HotKeyEvent> translate(quint32 nativeKeyCode, bool press) = 0;
};

} // namespace Quillo
