#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillo {

// The key of a macOS key code as the X keyboard map names it ("A", "Return", "Page Up", "F5",
// "-"); "Key " and the decimal code for a key X has no name for.
QString keyName(quint16 keyCode);

} // namespace Quillo
