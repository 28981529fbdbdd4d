#pragma once

#include "Shortcuts/ActionShortcuts.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillo {

// What the shortcuts pane reads of the model.
struct ShortcutSettingsState
{
    ActionShortcuts shortcuts;
    bool askAnythingEnabled = false;
    bool pressAndHoldEnabled = false;
    bool canChangeSettings = true;
    bool signedIn = false;
    // The action being given a further shortcut, whose adding recorder is shown.
    std::optional<ShortcutAction> adding;
};

// One shortcut of an action, in its recorder.
struct ShortcutSettingsEntry
{
    GlobalShortcut shortcut;
    qsizetype index = 0;
    // Room for one row of key caps, or two from four names on.
    int recorderHeight = 52;
    bool removable = false;
    // The warning under it: taken by the desktop, or commonly taken by applications; none.
    std::optional<QString> conflictKey;

    bool operator==(const ShortcutSettingsEntry &) const = default;
};

struct ShortcutSettingsRow
{
    ShortcutAction action;
    QString title;
    QString description;
    bool comingSoon = false;
    // Translation and Ask: whether the account allows the action, in orange when signed out.
    std::optional<QString> availability;
    bool availabilityIsWarning = false;
    QList<ShortcutSettingsEntry> entries;
    bool showsUnassigned = false;
    bool showsAddingRecorder = false;
    bool addEnabled = false;

    bool operator==(const ShortcutSettingsRow &) const = default;
};

// The shortcuts pane as values: a row per available action with its shortcuts, and whether
// anything differs from the defaults that a reset would restore.
struct ShortcutSettingsContent
{
    QList<ShortcutSettingsRow> rows;
    bool resetEnabled = false;

    static ShortcutSettingsContent make(const ShortcutSettingsState &state);
};

// The conflict warning's key for `shortcut`: "settings.shortcut.conflict.system" for the
// combinations the desktop keeps, "settings.shortcut.conflict.application" for Command and a key;
// none for the rest and for modifier-only shortcuts.
std::optional<QString> shortcutConflictKey(const GlobalShortcut &shortcut);

} // namespace Quillo
