#pragma once

#include "Shortcuts/GlobalShortcut.h"

#include <QFontMetricsF>
#include <QList>
#include <QString>

namespace Quillo {

// The hint beside a recording row: the display text of the first shortcut of the action's list
// ("Right Ctrl", "Right Ctrl+Space", "Ctrl+Alt+K"), or the localized "menu.shortcut.unset" when
// the list is empty.
QString menuHint(const QList<GlobalShortcut> &shortcuts);

// `text` with every run of white space as one space and none at either end.
QString collapsedMenuText(const QString &text);

// `text` collapsed, and shortened with "…" to at most 160 points in `metrics` (the menu's
// font); a text that fits, or was shortened before, passes unchanged.
QString truncatedMenuValue(const QString &text, const QFontMetricsF &metrics);

} // namespace Quillo
