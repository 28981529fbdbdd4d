/*
 * Turns the state of the settings into plain values for the pane to show, without touching a
 * widget. make() goes once through the available actions and builds a row of texts, flags and
 * entries for each, comparing its shortcuts with the defaults on the way to learn whether a reset
 * has anything to do. Each entry gets its warning from shortcutConflictKey(), which tries a fixed
 * table first and then a rule on the modifiers alone.
 */
#include "Shortcuts/ShortcutSettings/ShortcutSettingsContent.h"

#include "Localization/L10n.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using M = ShortcutModifiers;

// Combinations the system keeps for itself, matched on the key and the whole modifier byte.
constexpr std::pair<quint16, ShortcutModifiers> systemReservedShortcuts[] {
    {49, M::command},
    {49, M::command | M::option},
    {49, M::control},
    {49, M::option | M::control},
    {49, M::command | M::control},
    {48, M::command},
    {50, M::command},
};

} // namespace

std::optional<QString> shortcutConflictKey(const GlobalShortcut &shortcut)
{
    if (!shortcut.keyCode)
        return std::nullopt;
    const std::pair signature {*shortcut.keyCode, shortcut.modifiers};
    if (std::find(std::begin(systemReservedShortcuts), std::end(systemReservedShortcuts), signature)
        != std::end(systemReservedShortcuts))
        return u"settings.shortcut.conflict.system"_s;
    // Has to come after the table: key 48 with Command fits both tests, and the system's warning
    // is the one to give.
    if (shortcut.modifiers == M::command)
        return u"settings.shortcut.conflict.application"_s;
    return std::nullopt;
}

ShortcutSettingsContent ShortcutSettingsContent::make(const ShortcutSettingsState &state)
{
    const ActionShortcuts defaults = ActionShortcuts::defaults();
    ShortcutSettingsContent content;
    for (const ShortcutAction action : availableActions(state.askAnythingEnabled)) {
        ShortcutSettingsRow row;
        row.action = action;
        row.title = title(action);
        row.description
            = shortcutDescription(action, state.pressAndHoldEnabled, state.askAnythingEnabled);
        row.comingSoon = action == ShortcutAction::askAnything;
        if (action != ShortcutAction::dictation) {
            row.availability = L10n::string(state.signedIn ? u"ask.key_required"_s
                    : action == ShortcutAction::askAnything
                    ? u"ask.error.missingAccount"_s
                    : u"shortcuts.translation.missing_key"_s);
            row.availabilityIsWarning = !state.signedIn;
        }
        const QList<GlobalShortcut> &shortcuts = state.shortcuts.shortcuts(action);
        for (qsizetype index = 0; index < shortcuts.size(); ++index) {
            const GlobalShortcut &shortcut = shortcuts[index];
            // Dictation keeps its last shortcut: a single one can't be removed, while with two
            // either can. The other actions may go down to none.
            row.entries.append({shortcut, index, shortcut.displayComponents().size() < 4 ? 52 : 84,
                action != ShortcutAction::dictation || shortcuts.size() >= 2,
                shortcutConflictKey(shortcut)});
        }
        row.showsAddingRecorder = state.adding == action;
        row.showsUnassigned = shortcuts.isEmpty() && !row.showsAddingRecorder;
        row.addEnabled = state.canChangeSettings && !state.adding;
        content.rows.append(row);
        // One differing action is enough, and later rows that match their defaults leave the flag
        // set.
        content.resetEnabled = content.resetEnabled || shortcuts != defaults.shortcuts(action);
    }
    content.resetEnabled = content.resetEnabled && state.canChangeSettings;
    return content;
}

} // namespace Quillo
