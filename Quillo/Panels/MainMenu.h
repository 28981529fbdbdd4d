#pragma once

#include "Panels/MainMenuContent.h"
#include "Views/WindowScope/WindowLocalizationPresentation.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;

namespace Quillo {

class AboutPanel;

// The application's main menu (the application, edit and window menus), shown as the main
// window's menu bar; its key chords also work in the settings window, which has no bar of its
// own. One action per entry, shared by every bar and window; titles and directions follow the
// interface language, enabled states the focused widget and the active window.
class MainMenu final : public QObject
{
    Q_OBJECT

public:
    // What the application does for its own entries; each may be empty. The about panel, hiding,
    // editing, minimising and closing need nothing of it.
    struct Commands
    {
        std::function<void()> settings;
        std::function<void()> quit;
        std::function<void()> openHome;
        std::function<void()> openHistory;
        std::function<void()> openWritingStyles;
        std::function<void()> openTranslation;
    };

    explicit MainMenu(Commands commands, QObject *parent = nullptr);
    ~MainMenu() override;

    // A menu bar of the three menus, for `window` to show.
    QMenuBar *makeMenuBar(QWidget *window);
    // Gives `window` the menu's key chords without a bar.
    void addShortcutsTo(QWidget &window) const;

    QAction *action(MainMenuCommand command) const { return actions.at(command); }
    // What choosing an entry does; an edit that nothing focused can perform does nothing.
    void perform(MainMenuCommand command);

public Q_SLOTS:
    // Reads the focus and the active window, and enables what they allow.
    void refresh();

private:
    void localize();
    void fill(QMenuBar &bar, const QList<MainMenuSection> &sections);
    void write(const QList<MainMenuSection> &sections);

    Commands commands;
    std::map<MainMenuCommand, QAction *> actions;
    QList<QPointer<QMenuBar>> menuBars;
    std::unique_ptr<AboutPanel> aboutPanel;
    WindowLocalizationPresentation localization;
};

// The state the menu's enabled entries follow, read from the application's focus and windows.
MainMenuState currentMainMenuState();

} // namespace Quillo
