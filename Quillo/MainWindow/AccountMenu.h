#pragma once

#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "MainWindow/Navigation/SidebarAccountMenuItem.h"
#include "Views/PageBlocks/ParkedFocus.h"

#include <QWidget>

#include <chrono>
#include <optional>

namespace Quillo {

class AccountInitialsAvatar;
class AccountMenuHeaderText;
class AppModel;
class Clock;
class SidebarAccountMenuAction;
class TransitionEffect;

// The account menu's layer over the whole main window: a click anywhere outside its panel
// (the account row included) closes it and never reaches the control below. The panel sits
// above the account row at the bottom-leading corner and shows who is signed in and four
// commands, wide enough for the longest command's title; it fades and grows in, and fades and
// shrinks out. Made anew each time the menu opens.
class AccountMenu final : public QWidget
{
    Q_OBJECT

public:
    AccountMenu(AppModel &model, Clock &clock, QWidget *parent);

    // Shows the account's name, e-mail and initials, and enables sign-out as the account session
    // allows changes.
    void refresh();

    AccountMenuTransition::Look look() const { return transition.look(); }
    void enter();
    // From now on clicks pass through the layer and its rows choose nothing; once it has faded
    // out over `duration` (at once for zero) the layer deletes itself.
    void leave(std::chrono::nanoseconds duration);
    // From leave() on, while the menu fades out.
    bool isLeaving() const { return transition.isLeaving(); }
    // Tab goes from `previous` (the account row) through the menu's rows, in their order.
    void followInFocusChain(QWidget &previous);

Q_SIGNALS:
    // An item was chosen: the host closes the menu first, then runs the item's command.
    void itemChosen(Quillo::SidebarAccountMenuItem item);
    // A click outside the panel: the host closes the menu and returns the focus to the row.
    void dismissed();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Titles, names and width in the interface language in force, placed at its leading corner.
    void localize();
    void placePanel();

    AppModel &model;
    // Holds the panel with room for its shadow, and draws both at the transition's look.
    QWidget *frame;
    QWidget *panel;
    TransitionEffect *effect;
    AccountMenuTransition transition;
    QWidget *header = nullptr;
    AccountInitialsAvatar *avatar = nullptr;
    AccountMenuHeaderText *nameText = nullptr;
    AccountMenuHeaderText *emailText = nullptr;
    QList<SidebarAccountMenuAction *> rows;
    SidebarAccountMenuAction *signOutRow = nullptr;
    // On the header, which names the account, while a dictation disables Sign Out.
    std::optional<ParkedFocus> parkedFocus;
};

} // namespace Quillo
