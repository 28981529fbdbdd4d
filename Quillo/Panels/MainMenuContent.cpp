/*
 * Holds the main menu as three constant tables and turns them, for a given state, into sections of
 * titles, shortcuts and enabled flags. mainMenuSections passes each table through section(), which
 * looks the titles up anew and asks isEnabled about each command. The state changes only the
 * enabled flags, never the order or number of sections and entries. MainMenu::fill relies on that:
 * it matches menus to sections by position and adds entries only when it creates a menu.
 */
#include "Panels/MainMenuContent.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using C = MainMenuCommand;

struct Definition
{
    // None: a separator.
    std::optional<MainMenuCommand> command;
    std::u16string_view titleKey;
    QKeyCombination shortcut;
};

// Value initialisation leaves the command empty, so section() appends a default entry, which
// isSeparator() recognises by its missing command.
constexpr Definition separator {};

// Hiding the other applications and showing them all again are the window manager's business
// on this desktop; the menu has no entries for them.
constexpr std::array applicationMenu {
    Definition {C::about, u"menu.about", QKeyCombination {}},
    separator,
    Definition {C::settings, u"menu.settings", Qt::CTRL | Qt::Key_Comma},
    separator,
    Definition {C::hide, u"menu.hide_app", Qt::CTRL | Qt::Key_H},
    separator,
    Definition {C::quit, u"menu.quit", Qt::CTRL | Qt::Key_Q},
};

constexpr std::array editMenu {
    Definition {C::undo, u"menu.edit.undo", Qt::CTRL | Qt::Key_Z},
    Definition {C::redo, u"menu.edit.redo", Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    separator,
    Definition {C::cut, u"menu.edit.cut", Qt::CTRL | Qt::Key_X},
    Definition {C::copy, u"menu.edit.copy", Qt::CTRL | Qt::Key_C},
    Definition {C::paste, u"menu.edit.paste", Qt::CTRL | Qt::Key_V},
    Definition {C::selectAll, u"menu.edit.select_all", Qt::CTRL | Qt::Key_A},
};

constexpr std::array windowMenu {
    Definition {C::openHome, u"menu.window.open_home", Qt::CTRL | Qt::Key_1},
    Definition {C::openHistory, u"menu.window.show_history", Qt::CTRL | Qt::Key_2},
    Definition {C::openWritingStyles, u"writing_style.title", Qt::CTRL | Qt::Key_3},
    Definition {C::openTranslation, u"translation.page.title", Qt::CTRL | Qt::Key_4},
    separator,
    Definition {C::minimize, u"menu.window.minimize", Qt::CTRL | Qt::Key_M},
    Definition {C::close, u"menu.window.close", Qt::CTRL | Qt::Key_W},
};

bool isEnabled(MainMenuCommand command, const MainMenuState &state)
{
    if (isEditCommand(command))
        return state.performableEdits.contains(command);
    if (command == C::minimize || command == C::close)
        return state.hasActiveWindow;
    // Commands outside the edit group and the minimise and close pair do not depend on the state:
    // they stay enabled even with no window active.
    return true;
}

template<std::size_t size>
MainMenuSection section(const QString &title, const std::array<Definition, size> &definitions,
    const MainMenuState &state)
{
    MainMenuSection section {title, {}};
    for (const Definition &definition : definitions) {
        MainMenuEntry entry;
        if (definition.command) {
            entry.command = definition.command;
            entry.title = L10n::string(definition.titleKey);
            entry.shortcut = QKeySequence(definition.shortcut);
            entry.enabled = isEnabled(*definition.command, state);
        }
        section.entries.append(entry);
    }
    return section;
}

} // namespace

// A new edit command has to be listed here as well: otherwise currentMainMenuState does not ask
// whether it can be performed, and isEnabled leaves it enabled all the time.
bool isEditCommand(MainMenuCommand command)
{
    switch (command) {
    case C::undo:
    case C::redo:
    case C::cut:
    case C::copy:
    case C::paste:
    case C::selectAll:
        return true;
    default:
        return false;
    }
}

QList<MainMenuSection> mainMenuSections(const MainMenuState &state)
{
    return {
        section(u"Quillo"_s, applicationMenu, state),
        section(L10n::string(u"menu.edit.title"), editMenu, state),
        section(L10n::string(u"menu.window.title"), windowMenu, state),
    };
}

} // namespace Quillo
