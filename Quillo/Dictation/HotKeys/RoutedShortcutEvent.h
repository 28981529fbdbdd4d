#pragma once

#include "Shortcuts/ShortcutAction.h"

namespace Quillo {

// What the shortcut router hands to the model.
struct RoutedShortcutEvent
{
    enum class Kind { provisionalBegan, provisionalCancelled, pressed, released, cancel };

    Kind kind = Kind::pressed;
    ShortcutAction action = ShortcutAction::dictation;
    // Seconds of system uptime.
    double timestamp = 0;

    bool operator==(const RoutedShortcutEvent &) const = default;
};

} // namespace Quillo
