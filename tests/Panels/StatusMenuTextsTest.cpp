/*
 * Compares the text menuHint makes from a list of shortcuts with the expected words, including the
 * text for an empty list.
 */
#include "Panels/StatusMenuTexts.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// An empty label becomes nullopt, which leaves the key code as the only source for the key's name.
GlobalShortcut shortcut(std::optional<quint16> keyCode, ShortcutModifiers modifiers, QString label)
{
    return {keyCode, modifiers, label.isEmpty() ? std::nullopt : std::optional(label)};
}

TEST(StatusMenuTexts, TheHintNamesTheFirstShortcutAsAPcKeyboardLabelsIt)
{
    struct Case
    {
        const char *name;
        QList<GlobalShortcut> shortcuts;
        QString hint;
    };
    // Shift is flagged twice here, in general and as the left key, yet the hint must name it once,
    // as Left Shift.
    const ShortcutModifiers fnLeftShift
        = ShortcutModifiers::function | ShortcutModifiers::shift | ShortcutModifiers::leftShift;
    // The function modifier reads as Right Ctrl. Key code 2 has no label and still gives "D", so
    // the letter comes from the code. Flags carry no order, so the hint sets its own: Shift comes
    // before Super although command is written first.
    const Case cases[] = {
        {"Right Ctrl alone", {GlobalShortcut::functionAlone()}, u"Right Ctrl"_s},
        {"Right Ctrl and Left Shift", {shortcut(std::nullopt, fnLeftShift, {})},
            u"Right Ctrl+Left Shift"_s},
        {"Right Ctrl and Space", {shortcut(49, ShortcutModifiers::function, u"Space"_s)},
            u"Right Ctrl+Space"_s},
        {"Ctrl, Alt and a key without a label",
            {shortcut(2, ShortcutModifiers::control | ShortcutModifiers::option, {})},
            u"Ctrl+Alt+D"_s},
        {"Super and Shift",
            {shortcut(40, ShortcutModifiers::command | ShortcutModifiers::shift, u"K"_s)},
            u"Shift+Super+K"_s},
        {"only the first of several",
            {GlobalShortcut::functionAlone(), shortcut(40, ShortcutModifiers::control, u"K"_s)},
            u"Right Ctrl"_s},
        {"none", {}, L10n::string(u"menu.shortcut.unset")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuHint(c.shortcuts), c.hint) << c.name;
}

} // namespace
