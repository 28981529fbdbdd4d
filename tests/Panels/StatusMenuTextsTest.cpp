#include "Panels/StatusMenuTexts.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

GlobalShortcut shortcut(std::optional<quint16> keyCode, ShortcutModifiers modifiers, QString label)
{
    return {keyCode, modifiers, label.isEmpty() ? std::nullopt : std::optional(label)};
}

TEST(StatusMenuTexts, TheHintShowsTheFirstShortcutInSymbols)
{
    struct Case
    {
        const char *name;
        QList<GlobalShortcut> shortcuts;
        QString hint;
    };
    const Case cases[] = {
        {"Fn alone", {GlobalShortcut::functionAlone()}, u"Fn"_s},
        {"Fn and Space", {shortcut(49, ShortcutModifiers::function, u"Space"_s)}, u"Fn ␣"_s},
        {"Control, Option and K",
            {shortcut(40, ShortcutModifiers::control | ShortcutModifiers::option, u"K"_s)},
            u"⌃⌥K"_s},
        {"Command and Shift",
            {shortcut(40, ShortcutModifiers::command | ShortcutModifiers::shift, u"K"_s)},
            u"⇧⌘K"_s},
        {"only the first of several",
            {GlobalShortcut::functionAlone(), shortcut(40, ShortcutModifiers::control, u"K"_s)},
            u"Fn"_s},
        {"none", {}, L10n::string(u"menu.shortcut.unset")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(menuHint(c.shortcuts), c.hint) << c.name;
}

} // namespace
