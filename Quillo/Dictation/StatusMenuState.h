#pragma once

#include "Shortcuts/ShortcutAction.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillo {

// What a click on a recording row of the status menu asks the model to do. Cancel and finish
// carry the session they were offered for, so a click on a stale menu matches nothing.
struct StatusMenuAction
{
    enum class Kind { start, cancel, finish };

    Kind kind = Kind::start;
    // With `start`.
    ShortcutAction shortcutAction = ShortcutAction::dictation;
    // With `cancel` and `finish`.
    QUuid sessionID;

    static StatusMenuAction start(ShortcutAction action) { return {Kind::start, action, {}}; }
    static StatusMenuAction cancel(const QUuid &id) { return {Kind::cancel, {}, id}; }
    static StatusMenuAction finish(const QUuid &id) { return {Kind::finish, {}, id}; }

    bool operator==(const StatusMenuAction &) const = default;
};

// One recording row: its title, the action whose shortcut it shows as a hint, and what a click
// does (none shows the row disabled).
struct StatusMenuRecordingItem
{
    QString titleKey;
    ShortcutAction shortcutAction = ShortcutAction::dictation;
    std::optional<StatusMenuAction> action;

    bool operator==(const StatusMenuRecordingItem &) const = default;
};

// The recording rows of the status menu in display order.
struct StatusMenuState
{
    QList<StatusMenuRecordingItem> items;

    bool operator==(const StatusMenuState &) const = default;
};

} // namespace Quillo
