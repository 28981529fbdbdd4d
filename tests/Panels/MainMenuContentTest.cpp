/*
 * Checks the main menu as plain data, without any widget: mainMenuSections() turns a state (the
 * edits possible now and whether a window is active) into titled sections of entries. The tests
 * compare the order, commands and shortcuts, then the titles, then which entries are disabled in
 * several states. A separator has no command, so each loop asks isSeparator() before it
 * dereferences one.
 */
#include "Panels/MainMenuContent.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// Each section as "command shortcut" per entry ("-" a separator), so that order, commands and
// chords read as one line.
QStringList describe(const MainMenuSection &section)
{
    QStringList entries;
    for (const MainMenuEntry &entry : section.entries) {
        // An entry without a shortcut would end in a space, which trimmed() takes off: "about "
        // becomes "about".
        entries.append(entry.isSeparator()
                ? u"-"_s
                : (rawValue(*entry.command) + u' '
                    + entry.shortcut.toString(QKeySequence::PortableText))
                      .trimmed());
    }
    return entries;
}

TEST(MainMenuContentTest, ThreeMenusInTheirOrderWithCtrlInPlaceOfCommand)
{
    // The empty state is enough here, as describe() leaves out whether an entry is enabled.
    const QList<MainMenuSection> sections = mainMenuSections({});
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, u"Quillo"_s);
    EXPECT_EQ(describe(sections[0]),
        (QStringList {u"about"_s, u"-"_s, u"settings Ctrl+,"_s, u"-"_s, u"hide Ctrl+H"_s, u"-"_s,
            u"quit Ctrl+Q"_s}));
    EXPECT_EQ(sections[1].title, L10n::string(u"menu.edit.title"));
    EXPECT_EQ(describe(sections[1]),
        (QStringList {u"undo Ctrl+Z"_s, u"redo Ctrl+Shift+Z"_s, u"-"_s, u"cut Ctrl+X"_s,
            u"copy Ctrl+C"_s, u"paste Ctrl+V"_s, u"selectAll Ctrl+A"_s}));
    EXPECT_EQ(sections[2].title, L10n::string(u"menu.window.title"));
    EXPECT_EQ(describe(sections[2]),
        (QStringList {u"openHome Ctrl+1"_s, u"openHistory Ctrl+2"_s, u"openWritingStyles Ctrl+3"_s,
            u"openTranslation Ctrl+4"_s, u"-"_s, u"minimize Ctrl+M"_s, u"close Ctrl+W"_s}));
}

TEST(MainMenuContentTest, EveryEntryHasItsLocalizedTitle)
{
    // Undo, cut, copy and paste are not listed; for them this test only checks, by the count
    // below, that they have an entry.
    const QList<std::pair<MainMenuCommand, QString>> titles {
        {MainMenuCommand::about, u"About Quillo"_s},
        {MainMenuCommand::settings, u"Settings…"_s},
        {MainMenuCommand::hide, u"Hide Quillo"_s},
        {MainMenuCommand::quit, u"Quit Quillo"_s},
        {MainMenuCommand::redo, u"Redo"_s},
        {MainMenuCommand::selectAll, u"Select All"_s},
        {MainMenuCommand::openHome, u"Home"_s},
        {MainMenuCommand::openHistory, u"History"_s},
        {MainMenuCommand::openWritingStyles, u"Writing styles"_s},
        {MainMenuCommand::openTranslation, u"Translation"_s},
        {MainMenuCommand::minimize, u"Minimize"_s},
        {MainMenuCommand::close, u"Close"_s},
    };
    std::map<MainMenuCommand, QString> shown;
    for (const MainMenuSection &section : mainMenuSections({})) {
        for (const MainMenuEntry &entry : section.entries) {
            if (!entry.isSeparator())
                shown[*entry.command] = entry.title;
        }
    }
    // The map holds a command once however often it occurs, so equal sizes mean that no command
    // lacks an entry.
    EXPECT_EQ(shown.size(), allCases<MainMenuCommand>().size());
    for (const auto &[command, title] : titles)
        EXPECT_EQ(shown[command], title) << rawValue(command).toStdString();
}

TEST(MainMenuContentTest, EditAndWindowEntriesFollowTheFocusAndTheActiveWindow)
{
    using C = MainMenuCommand;
    // `disabled` is the whole expected list, so an entry not named in it, such as settings or
    // quit, must be enabled in that state.
    struct Case
    {
        const char *name;
        MainMenuState state;
        QList<C> disabled;
    };
    // In the menu's own order, because the lists are compared element by element.
    const QList<C> edits {C::undo, C::redo, C::cut, C::copy, C::paste, C::selectAll};
    // The state's first member holds the edits that are possible, its second whether a window is
    // active. Minimize and close hang on the second alone: they are disabled in the first case and
    // enabled in the second, where no edit is possible in either.
    const Case cases[] = {
        {"nothing focused, no window of ours", {}, edits + QList {C::minimize, C::close}},
        {"a window without a text field", {{}, true}, edits},
        {"a field with a selection", {{C::cut, C::copy, C::paste, C::selectAll}, true},
            {C::undo, C::redo}},
        {"everything possible", {edits, true}, {}},
    };
    for (const Case &c : cases) {
        // Gathered across all sections from top to bottom, which puts the edits before minimize
        // and close.
        QList<C> disabled;
        for (const MainMenuSection &section : mainMenuSections(c.state)) {
            for (const MainMenuEntry &entry : section.entries) {
                if (!entry.isSeparator() && !entry.enabled)
                    disabled.append(*entry.command);
            }
        }
        EXPECT_EQ(disabled, c.disabled) << c.name;
    }
}

} // namespace
