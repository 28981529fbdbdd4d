#pragma once

#include <QString>

class QWidget;

namespace Quillo {

class QuilloTextLabel;

// The line under a page whose settings cannot change while a dictation runs: a lock and the text
// of localization `key`, small and in the secondary colour, following the interface language.
QuilloTextLabel *makeSettingsLockLine(const QString &key, QWidget *parent);

} // namespace Quillo
