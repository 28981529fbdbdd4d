#pragma once

#include "Panels/StatusMenuContent.h"

#include <QMenu>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AppModel;
class AudioInputDeviceManaging;
class DictationController;
class StatusMenuStyle;

// The status item's menu: open the main window, start, finish or cancel a dictation or a
// translation, pick the writing style, translation target, system-audio behaviour and microphone,
// open the settings, quit. Its rows are items made once and rewritten in place whenever the
// model's snapshot (StatusMenuContent) differs from the one shown, in the submenus too; a menu
// whose rows are others than those shown is emptied and refilled. The menu is exported to the
// desktop as it is drawn: plain rows whose far text (a shortcut or a current value) follows a tab.
class StatusMenuController : public QObject
{
    Q_OBJECT

public:
    // What the application does for the menu; each may be empty.
    struct Navigation
    {
        std::function<void()> home;
        std::function<void()> history;
        std::function<void()> writingStyles;
        std::function<void()> settings;
        std::function<void()> quit;
        // Tells the user of a failure, given as the localization key of its text.
        std::function<void(const QString &key)> showError;
    };

    // `dictation`: the road whose recording rows the menu shows; its commands go through the
    // model. `inputDevices`: the model's list of microphones.
    StatusMenuController(AppModel &model, const DictationController &dictation,
        AudioInputDeviceManaging &inputDevices, Navigation navigation, QObject *parent = nullptr);
    ~StatusMenuController() override;

    QMenu *menu() const { return m_menu.get(); }
    // The rows shown, as last rewritten.
    const QList<StatusMenuRow> &rows() const { return shownRows; }

    // What choosing a row does.
    void perform(const StatusMenuCommand &command);

public Q_SLOTS:
    // Rewrites the menu when the model's snapshot changed; nothing otherwise.
    void refresh();

Q_SIGNALS:
    // The menu was rewritten for a new snapshot.
    void rewritten();

private:
    void reloadDevicesAndRefresh();
    // Rewrites `menu`, which shows `shown`, to show `rows`.
    void apply(QMenu &menu, const QList<StatusMenuRow> &rows, const QList<StatusMenuRow> &shown);
    void fill(QMenu &menu, const QList<StatusMenuRow> &rows);
    void write(QAction &action, const StatusMenuRow &row);
    QMenu *makeMenu(QWidget *parent);

    AppModel &model;
    const DictationController &dictation;
    AudioInputDeviceManaging &inputDevices;
    Navigation navigation;
    // Outlives the menus that draw with it.
    std::unique_ptr<StatusMenuStyle> menuStyle;
    std::unique_ptr<QMenu> m_menu;
    std::optional<StatusMenuContent> lastContent;
    QList<StatusMenuRow> shownRows;
};

} // namespace Quillo
