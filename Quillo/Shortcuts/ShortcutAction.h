#pragma once

#include "Support/RawValue.h"

#include <QList>
#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace Quillo {

// What a global shortcut starts.
enum class ShortcutAction {
    dictation,
    translation,
    askAnything,
};

template<>
struct RawValues<ShortcutAction>
{
    static constexpr std::array table {
        std::pair {ShortcutAction::dictation, std::u16string_view {u"dictation"}},
        std::pair {ShortcutAction::translation, std::u16string_view {u"translation"}},
        std::pair {ShortcutAction::askAnything, std::u16string_view {u"askAnything"}},
    };
};

QString title(ShortcutAction action);
// What an action's shortcut does: "shortcuts.<action>.detail" with press-and-hold (and always
// for Ask while it is off), else "shortcuts.<action>.toggle_detail".
QString shortcutDescription(
    ShortcutAction action, bool pressAndHoldEnabled, bool askAnythingEnabled);

// The actions that take shortcuts: Ask only when its feature flag is on.
QList<ShortcutAction> availableActions(bool askAnythingEnabled);

} // namespace Quillo
