#pragma once

#include "Settings/SettingsDestination.h"

class QWidget;

namespace Quillo {

// Marks `section` as the place `destination` names: the settings window scrolls it to the top and
// gives it the keyboard focus when the settings are opened there. The section is no Tab stop of
// its own.
void markSettingsSection(QWidget &section, SettingsDestination destination);
// Gives the focus to the section's first control that can take it, or to the section itself when
// it has none.
void focusSettingsSection(QWidget &section);
// The section inside `root` marked for `destination`; null when there is none.
QWidget *findSettingsSection(const QWidget &root, SettingsDestination destination);

} // namespace Quillo
