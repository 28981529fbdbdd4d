/*
 * Checks which settings program is started, and with which panel, for a permission the user has to
 * change. The launcher gets its program lookup and its start function from a fake desktop, so
 * nothing is really started and the commands can be compared. Installed programs, the name of the
 * current desktop and the anchor together decide the outcome.
 */
#include "Platform/Linux/DesktopSettingsLauncher.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Command = DesktopSettingsLauncher::Command;

// Stands in for the system: it answers which programs exist and records what would be started.
struct Desktop
{
    QSet<QString> installed;
    QList<Command> started;

    DesktopSettingsLauncher launcher(const QString &currentDesktops)
    {
        // Both functions hold this object's address, so it has to outlive the launcher made from
        // it.
        return DesktopSettingsLauncher(
            [this](const QString &name) {
                // An empty path means that the program is not installed.
                return installed.contains(name) ? u"/usr/bin/"_s + name : QString();
            },
            [this](const Command &command) { started.append(command); }, currentDesktops);
    }
};

TEST(DesktopSettingsLauncherTest, OpensTheInstalledSettingsProgramAtThePermissionsPanel)
{
    struct Case
    {
        const char *label;
        QSet<QString> installed;
        QString currentDesktops;
        QString anchor;
        // Empty when nothing may be started.
        std::optional<Command> expected;
    };
    const QString gnome = u"gnome-control-center"_s;
    const QString kde = u"systemsettings"_s;
    // The current desktop only sets the preference. With both installed, KDE gets systemsettings
    // and the unknown XFCE gets gnome-control-center; with only GNOME's program installed, KDE
    // gets that one. "ubuntu:GNOME" is a list separated by colons.
    const Case cases[] = {
        {"GNOME, Accessibility", {gnome}, u"GNOME"_s, u"Privacy_Accessibility"_s,
            Command {u"/usr/bin/gnome-control-center"_s, {u"universal-access"_s}}},
        {"GNOME, microphone", {gnome}, u"ubuntu:GNOME"_s, u"Privacy_Microphone"_s,
            Command {u"/usr/bin/gnome-control-center"_s, {u"sound"_s}}},
        {"KDE, Accessibility", {kde}, u"KDE"_s, u"Privacy_Accessibility"_s,
            Command {u"/usr/bin/systemsettings"_s, {u"kcm_access"_s}}},
        {"KDE, microphone", {kde}, u"KDE"_s, u"Privacy_Microphone"_s,
            Command {u"/usr/bin/systemsettings"_s, {u"kcm_pulseaudio"_s}}},
        {"both installed, the current desktop's first", {gnome, kde}, u"KDE"_s,
            u"Privacy_Microphone"_s, Command {u"/usr/bin/systemsettings"_s, {u"kcm_pulseaudio"_s}}},
        {"both installed, unknown desktop", {gnome, kde}, u"XFCE"_s, u"Privacy_Microphone"_s,
            Command {u"/usr/bin/gnome-control-center"_s, {u"sound"_s}}},
        {"only the other desktop's program", {gnome}, u"KDE"_s, u"Privacy_Accessibility"_s,
            Command {u"/usr/bin/gnome-control-center"_s, {u"universal-access"_s}}},
        {"no settings program", {}, u"GNOME"_s, u"Privacy_Accessibility"_s, std::nullopt},
        {"GNOME, contacts", {gnome}, u"GNOME"_s, u"Privacy_Contacts"_s,
            Command {u"/usr/bin/gnome-control-center"_s, {u"online-accounts"_s}}},
        {"KDE, contacts", {kde}, u"KDE"_s, u"Privacy_Contacts"_s,
            Command {u"/usr/bin/systemsettings"_s, {u"kcm_kaccounts"_s}}},
        {"unknown anchor", {gnome, kde}, u"GNOME"_s, u"Privacy_Calendars"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh for each row, so commands from an earlier row cannot be counted.
        Desktop desktop {c.installed, {}};
        desktop.launcher(c.currentDesktops).openPrivacySettings(c.anchor);
        if (c.expected) {
            // Exactly one: where both programs are installed, the second must not be started as
            // well. It also guards the access to the first element.
            ASSERT_EQ(desktop.started.size(), 1);
            EXPECT_EQ(desktop.started.first(), *c.expected);
        } else {
            EXPECT_TRUE(desktop.started.isEmpty());
        }
    }
}

} // namespace
