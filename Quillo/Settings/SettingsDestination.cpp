/*
 * Maps a settings destination to the pane that holds it and to the key of its help button.
 */
#include "Settings/SettingsDestination.h"

using namespace Qt::StringLiterals;

namespace Quillo {

SettingsCategory category(SettingsDestination destination)
{
    switch (destination) {
    case SettingsDestination::general:
    case SettingsDestination::accessibility:
    case SettingsDestination::microphone:
        return SettingsCategory::general;
    case SettingsDestination::account:
        return SettingsCategory::account;
    case SettingsDestination::soniox:
    case SettingsDestination::openAI:
    case SettingsDestination::askAnything:
        return SettingsCategory::ai;
    case SettingsDestination::shortcuts:
        return SettingsCategory::shortcuts;
    case SettingsDestination::audio:
        return SettingsCategory::audio;
    }
    // The switch has no default, so a compiler can warn about a destination added without a case;
    // a value that gets here is undefined behaviour.
    Q_UNREACHABLE();
}

QString helpActionKey(SettingsDestination destination)
{
    // The account borrows another raw value and gives help.action.api.soniox; the microphone keeps
    // its own and gives help.action.permissions.microphone.
    const SettingsDestination keyed
        = destination == SettingsDestination::account ? SettingsDestination::soniox : destination;
    return u"help.action."_s + rawValue(keyed);
}

} // namespace Quillo
