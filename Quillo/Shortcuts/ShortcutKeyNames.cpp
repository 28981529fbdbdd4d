/*
 * Finds the printed name of a key by its stored macOS key code. Both public functions use one
 * linear search over a constant table. A row holds either the finished name or, when flagged as
 * localized, a string-table key that L10n resolves at the time of the call.
 */
#include "Shortcuts/ShortcutKeyNames.h"

#include "Localization/L10n.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// One row of the table. `name` points to a literal with static storage, so rows can be constexpr
// and pointers to them stay valid for the whole run.
struct KeyName
{
    quint16 keyCode;
    // The name itself, or the key of its text in the string tables for a key whose printed word
    // differs between the keyboards of the interface languages.
    const char16_t *name;
    // A row whose `name` is a string-table key has to set this, or the key itself would be shown
    // to the user.
    bool localized = false;
};

// By macOS virtual key code (ANSI layout positions), as the key events are translated to them.
constexpr KeyName keyNames[] = {
    {0, u"A"},
    {1, u"S"},
    {2, u"D"},
    {3, u"F"},
    {4, u"H"},
    {5, u"G"},
    {6, u"Z"},
    {7, u"X"},
    {8, u"C"},
    {9, u"V"},
    {11, u"B"},
    {12, u"Q"},
    {13, u"W"},
    {14, u"E"},
    {15, u"R"},
    {16, u"Y"},
    {17, u"T"},
    {18, u"1"},
    {19, u"2"},
    {20, u"3"},
    {21, u"4"},
    {22, u"6"},
    {23, u"5"},
    {24, u"="},
    {25, u"9"},
    {26, u"7"},
    {27, u"-"},
    {28, u"8"},
    {29, u"0"},
    {30, u"]"},
    {31, u"O"},
    {32, u"U"},
    {33, u"["},
    {34, u"I"},
    {35, u"P"},
    {36, u"Return"},
    {37, u"L"},
    {38, u"J"},
    {39, u"'"},
    {40, u"K"},
    {41, u";"},
    {42, u"\\"},
    {43, u","},
    {44, u"/"},
    {45, u"N"},
    {46, u"M"},
    {47, u"."},
    {48, u"Tab"},
    {49, u"Space"},
    {50, u"`"},
    {51, u"shortcuts.key.backspace", true},
    {53, u"Escape"},
    {64, u"F17"},
    {65, u"Num ."},
    {67, u"Num *"},
    {69, u"Num +"},
    {71, u"Clear"},
    {75, u"Num /"},
    {76, u"Num Enter"},
    {78, u"Num -"},
    {79, u"F18"},
    {80, u"F19"},
    {81, u"Num ="},
    {82, u"Num 0"},
    {83, u"Num 1"},
    {84, u"Num 2"},
    {85, u"Num 3"},
    {86, u"Num 4"},
    {87, u"Num 5"},
    {88, u"Num 6"},
    {89, u"Num 7"},
    {90, u"F20"},
    {91, u"Num 8"},
    {92, u"Num 9"},
    {96, u"F5"},
    {97, u"F6"},
    {98, u"F7"},
    {99, u"F3"},
    {100, u"F8"},
    {101, u"F9"},
    {103, u"F11"},
    {105, u"F13"},
    {106, u"F16"},
    {107, u"F14"},
    {109, u"F10"},
    {110, u"Menu"},
    {111, u"F12"},
    {113, u"F15"},
    {114, u"shortcuts.key.insert", true},
    {115, u"shortcuts.key.home", true},
    {116, u"shortcuts.key.page_up", true},
    {117, u"shortcuts.key.delete", true},
    {118, u"F4"},
    {119, u"shortcuts.key.end", true},
    {120, u"F2"},
    {121, u"shortcuts.key.page_down", true},
    {122, u"F1"},
    {123, u"Left"},
    {124, u"Right"},
    {125, u"Down"},
    {126, u"Up"},
};

// Returns a pointer into the constant table, not owned by the caller, or nullptr for a code
// without a row. Codes are unique in the table; with a duplicate the first row would win.
const KeyName *findKeyName(quint16 keyCode)
{
    const auto found = std::find_if(std::begin(keyNames), std::end(keyNames),
        [keyCode](const KeyName &entry) { return entry.keyCode == keyCode; });
    return found == std::end(keyNames) ? nullptr : found;
}

} // namespace

QString keyName(quint16 keyCode)
{
    const KeyName *found = findKeyName(keyCode);
    // Code 10 has no row and becomes "Key 10"; this fallback does not go through the string
    // tables.
    if (!found)
        return u"Key "_s + QString::number(keyCode);
    const QString name = QString::fromUtf16(found->name);
    return found->localized ? L10n::string(name) : name;
}

// False also for a code without a row, since its "Key " fallback is the same in every language.
bool hasLocalizedKeyName(quint16 keyCode)
{
    const KeyName *found = findKeyName(keyCode);
    return found && found->localized;
}

} // namespace Quillo
