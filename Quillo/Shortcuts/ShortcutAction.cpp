/*
 * Builds string-table keys from a shortcut action's raw value for its title and description, and
 * lists in a fixed order the actions that can take shortcuts.
 */
#include "Shortcuts/ShortcutAction.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

// The raw value is spliced into the key unchanged ("shortcuts.askAnything.title").
QString title(ShortcutAction action)
{
    return L10n::string(QString(u"shortcuts."_s + rawValue(action) + u".title"_s));
}

QString shortcutDescription(
    ShortcutAction action, bool pressAndHoldEnabled, bool askAnythingEnabled)
{
    // With press-and-hold off, dictation reads "shortcuts.dictation.toggle_detail"; askAnything
    // does the same only while its feature is on.
    const bool detail
        = pressAndHoldEnabled || (action == ShortcutAction::askAnything && !askAnythingEnabled);
    return L10n::string(
        u"shortcuts."_s + rawValue(action) + (detail ? u".detail"_s : u".toggle_detail"_s));
}

QList<ShortcutAction> availableActions(bool askAnythingEnabled)
{
    QList<ShortcutAction> actions {ShortcutAction::dictation, ShortcutAction::translation};
    if (askAnythingEnabled)
        actions.append(ShortcutAction::askAnything);
    return actions;
}

} // namespace Quillo
