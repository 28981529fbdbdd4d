#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillo {

// The key of a macOS key code as a PC keyboard prints it ("A", "Return", "F5", "-", "Num 1",
// "Menu"), the words that differ between keyboards (Backspace, Insert, Delete, Home, End, Page Up,
// Page Down) as the interface language's keyboards print them ("Entf", "Bild↑" in German);
// "Key " and the decimal code for a key without a name.
QString keyName(quint16 keyCode);

// Whether the key's name comes from the interface language's string table.
bool hasLocalizedKeyName(quint16 keyCode);

} // namespace Quillo
