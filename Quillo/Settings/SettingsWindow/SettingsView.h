#pragma once

#include "Settings/SettingsCategory.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <map>

class QLabel;
class QVBoxLayout;

namespace Quillo {

class AccountDeletionSheet;
class AppModel;
class Clock;
class SettingsPanes;
class SettingsPresentation;
class SidebarToolButton;

// The settings window's content: a sidebar with one row per pane, and the chosen pane under its
// title in a scroll area of its own, which a switch of pane replaces and which comes back at the
// pane's remembered offset. It scrolls to and focuses the place a navigation asks for, routes the
// model's settings message to the pane shown, refreshes the permissions whenever it comes on
// screen and ends shortcut recording when it leaves the screen or the user picks a pane. While an
// account deletion is open it shows the deletion sheet over the window.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    SettingsView(AppModel &model, SettingsPresentation &presentation, const SettingsPanes &panes,
        Clock &clock, QWidget *parent = nullptr);

    // The scroll area of the pane shown.
    QScrollArea *detail() const { return scrollArea; }
    // Present while the model's account deletion is not idle.
    AccountDeletionSheet *deletionSheet() const { return sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeSidebar();
    // The sidebar at its usual width, wider where a category's title needs it.
    void fitSidebarWidth();
    void selectCategory(SettingsCategory category);
    // Replaces the detail with the current pane, made anew.
    void showCategory();
    void scrollToDestination();
    void routeSettingsMessage();
    // Writes the sidebar's and the pane's titles in the new language; the pane's own controls
    // follow it in place.
    void localize();
    void presentDeletionSheet();

    AppModel &model;
    SettingsPresentation &presentation;
    const SettingsPanes &panes;
    Clock &clock;
    QWidget *sidebar = nullptr;
    std::map<SettingsCategory, SidebarToolButton *> categoryButtons;
    QVBoxLayout *detailColumn = nullptr;
    QPointer<QScrollArea> scrollArea;
    QPointer<QLabel> heading;
    AccountDeletionSheet *sheet = nullptr;
};

} // namespace Quillo
