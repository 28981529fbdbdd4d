#pragma once

#include "Platform/PrivacySettingsOpening.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Quillo {

// Opens the desktop's own settings program at the panel for a permission: GNOME Settings or
// KDE System Settings, whichever is installed, the current desktop's first. Started directly
// with a fixed argument list, never through a shell.
class DesktopSettingsLauncher final : public PrivacySettingsOpening
{
public:
    struct Command
    {
        QString program;
        QStringList arguments;

        bool operator==(const Command &) const = default;
    };

    // The full path of an installed program, or empty.
    using ProgramFinder = std::function<QString(const QString &name)>;
    using ProcessStarter = std::function<void(const Command &command)>;

    // By default: programs on $PATH, started detached; the desktops in $XDG_CURRENT_DESKTOP.
    DesktopSettingsLauncher();
    DesktopSettingsLauncher(
        ProgramFinder findProgram, ProcessStarter startProcess, const QString &currentDesktops);

    void openPrivacySettings(const QString &anchor) override;

private:
    // Nothing when no settings program is installed or it has no panel for the anchor.
    std::optional<Command> commandFor(const QString &anchor) const;

    ProgramFinder findProgram;
    ProcessStarter startProcess;
    // Colon-separated, as in XDG_CURRENT_DESKTOP.
    QString currentDesktops;
};

} // namespace Quillo
