#pragma once

#include "MainWindow/SidebarAccountMenuItem.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace Quillo {

class AccountInitialsAvatar;
class AppModel;
class SidebarAccountMenuAction;

// The account menu's layer over the whole main window: a click anywhere outside its panel
// (the account row included) closes it and never reaches the control below. The panel sits
// above the account row at the bottom-leading corner and shows who is signed in and four
// commands. Made anew each time the menu opens.
class AccountMenu final : public QWidget
{
    Q_OBJECT

public:
    AccountMenu(AppModel &model, QWidget *parent);

    // Re-enables sign-out as the model allows account changes.
    void refresh();

Q_SIGNALS:
    // An item was chosen: the host closes the menu first, then runs the item's command.
    void itemChosen(Quillo::SidebarAccountMenuItem item);
    // A click outside the panel: the host closes the menu and returns the focus to the row.
    void dismissed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanel();

    AppModel &model;
    QWidget *panel;
    SidebarAccountMenuAction *signOutRow = nullptr;
};

} // namespace Quillo
