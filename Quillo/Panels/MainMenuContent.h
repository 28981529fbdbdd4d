#pragma once

#include "Support/RawValue.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Quillo {

// What an entry of the main menu does. The application's own commands go to the application
// shell; the edit commands to the focused widget, or the nearest of its ancestors that performs
// them; minimising and closing to the active window.
enum class MainMenuCommand {
    about,
    settings,
    hide,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    openHome,
    openHistory,
    openWritingStyles,
    openTranslation,
    minimize,
    close,
};

// The raw value names the entry's action (for tests and the renderer) and, for the edit
// commands, the slot of Qt's text widgets that performs it.
template<>
struct RawValues<MainMenuCommand>
{
    using E = MainMenuCommand;
    static constexpr std::array table {
        std::pair {E::about, std::u16string_view {u"about"}},
        std::pair {E::settings, std::u16string_view {u"settings"}},
        std::pair {E::hide, std::u16string_view {u"hide"}},
        std::pair {E::quit, std::u16string_view {u"quit"}},
        std::pair {E::undo, std::u16string_view {u"undo"}},
        std::pair {E::redo, std::u16string_view {u"redo"}},
        std::pair {E::cut, std::u16string_view {u"cut"}},
        std::pair {E::copy, std::u16string_view {u"copy"}},
        std::pair {E::paste, std::u16string_view {u"paste"}},
        std::pair {E::selectAll, std::u16string_view {u"selectAll"}},
        std::pair {E::openHome, std::u16string_view {u"openHome"}},
        std::pair {E::openHistory, std::u16string_view {u"openHistory"}},
        std::pair {E::openWritingStyles, std::u16string_view {u"openWritingStyles"}},
        std::pair {E::openTranslation, std::u16string_view {u"openTranslation"}},
        std::pair {E::minimize, std::u16string_view {u"minimize"}},
        std::pair {E::close, std::u16string_view {u"close"}},
    };
};

bool isEditCommand(MainMenuCommand command);

// What the menu's enabled states depend on, read when a menu opens and when the focus moves.
struct MainMenuState
{
    // The edit commands the focused widget can perform now.
    QList<MainMenuCommand> performableEdits;
    // One of our windows is active: it can be minimised and closed.
    bool hasActiveWindow = false;

    bool operator==(const MainMenuState &) const = default;
};

// One entry of a menu: a separator has no command.
struct MainMenuEntry
{
    std::optional<MainMenuCommand> command;
    QString title;
    // Empty for none.
    QKeySequence shortcut;
    bool enabled = true;

    bool isSeparator() const { return !command; }
    bool operator==(const MainMenuEntry &) const = default;
};

struct MainMenuSection
{
    QString title;
    QList<MainMenuEntry> entries;

    bool operator==(const MainMenuSection &) const = default;
};

// The main menu in `state`: the application menu, the edit menu and the window menu, with
// titles in the interface language in force. Ctrl plays the Command key of the shortcuts.
QList<MainMenuSection> mainMenuSections(const MainMenuState &state);

} // namespace Quillo
