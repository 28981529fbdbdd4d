#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/ShortcutAction.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace Quillo {

// The shortcuts of each action, in the order the user set them up.
struct ActionShortcuts
{
    QList<GlobalShortcut> dictation;
    QList<GlobalShortcut> translation;
    QList<GlobalShortcut> askAnything;

    // Fn alone, Fn + Left Shift, Fn + Space.
    static ActionShortcuts defaults();

    QList<GlobalShortcut> &shortcuts(ShortcutAction action);
    const QList<GlobalShortcut> &shortcuts(ShortcutAction action) const;

    // What the router matches against: each available action's shortcuts, in action order.
    QList<std::pair<ShortcutAction, GlobalShortcut>> assignments(bool askAnythingEnabled) const;
    // Whether the set may be stored and used: dictation has a shortcut, every assigned shortcut
    // is valid and none conflicts with an earlier one. Ask's list counts only when enabled.
    bool isValid(bool askAnythingEnabled) const;

    // Compact JSON: {"dictation":[...],"translation":[...],"askAnything":[...]}.
    QByteArray toJson() const;
    // nullopt unless all three lists are present and every element reads.
    static std::optional<ActionShortcuts> fromJson(const QByteArray &json);

    bool operator==(const ActionShortcuts &) const = default;
};

} // namespace Quillo
