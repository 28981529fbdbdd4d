/*
 * Turns a permission's anchor into the command that opens the matching panel of an installed
 * settings program. openPrivacySettings() starts what commandFor() finds, and commandFor() picks
 * the panel from the anchor, orders the programs by the current desktop and takes the first one
 * installed. Finding and starting programs go through two functions set at construction.
 */
#include "Platform/Linux/DesktopSettingsLauncher.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

struct SettingsProgram
{
    QString desktop; // as named in XDG_CURRENT_DESKTOP
    QString program;
    QString accessibilityPanel;
    QString microphonePanel;
    // Where the accounts whose address books the program reads are set up.
    QString contactsPanel;
};

// The microphone counts as granted when a sound server answers, so its panel is the sound
// settings rather than a privacy switch.
const std::array settingsPrograms {
    SettingsProgram {u"GNOME"_s, u"gnome-control-center"_s, u"universal-access"_s, u"sound"_s,
        u"online-accounts"_s},
    SettingsProgram {
        u"KDE"_s, u"systemsettings"_s, u"kcm_access"_s, u"kcm_pulseaudio"_s, u"kcm_kaccounts"_s},
};

} // namespace

DesktopSettingsLauncher::DesktopSettingsLauncher()
    : DesktopSettingsLauncher(
        [](const QString &name) { return QStandardPaths::findExecutable(name); },
        [](const Command &command) { QProcess::startDetached(command.program, command.arguments); },
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"))
{ }

DesktopSettingsLauncher::DesktopSettingsLauncher(
    ProgramFinder findProgram, ProcessStarter startProcess, const QString &currentDesktops)
    : findProgram(std::move(findProgram))
    , startProcess(std::move(startProcess))
    , currentDesktops(currentDesktops)
{ }

void DesktopSettingsLauncher::openPrivacySettings(const QString &anchor)
{
    // An unknown anchor or no installed program starts nothing, and the caller is not told.
    if (const std::optional<Command> command = commandFor(anchor))
        startProcess(*command);
}

std::optional<DesktopSettingsLauncher::Command> DesktopSettingsLauncher::commandFor(
    const QString &anchor) const
{
    // A pointer to member picks the table's column once, before it is known which program's row
    // will be used.
    QString SettingsProgram::*panel = nullptr;
    if (anchor == u"Privacy_Accessibility")
        panel = &SettingsProgram::accessibilityPanel;
    else if (anchor == u"Privacy_Microphone")
        panel = &SettingsProgram::microphonePanel;
    else if (anchor == u"Privacy_Contacts")
        panel = &SettingsProgram::contactsPanel;
    else
        return std::nullopt;
    const QStringList desktops = currentDesktops.split(u':', Qt::SkipEmptyParts);
    std::vector<const SettingsProgram *> candidates;
    for (const SettingsProgram &candidate : settingsPrograms)
        candidates.push_back(&candidate);
    // Puts the current desktops' programs first and otherwise keeps the table's order:
    // "ubuntu:GNOME" puts GNOME first, "KDE" puts KDE before GNOME, and an unlisted desktop leaves
    // GNOME first.
    std::stable_partition(candidates.begin(), candidates.end(), [&](const SettingsProgram *c) {
        return desktops.contains(c->desktop, Qt::CaseInsensitive);
    });
    // The others remain as a fallback: on KDE with only gnome-control-center installed,
    // Privacy_Microphone opens its "sound" panel.
    for (const SettingsProgram *candidate : candidates) {
        const QString path = findProgram(candidate->program);
        if (!path.isEmpty())
            return Command {path, {candidate->*panel}};
    }
    return std::nullopt;
}

} // namespace Quillo
