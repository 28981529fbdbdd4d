#pragma once

#include "MainWindow/Navigation/MainSection.h"
#include "MainWindow/Navigation/SidebarAccountMenuItem.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <map>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace Quillo {

class AccountMenu;
class AppModel;
class Clock;
class HistoryStore;
class SignInView;
class MainNavigationModel;
class SidebarAccountRow;
class SidebarToolButton;
class URLOpening;

// The main window's content: the sign-in screen while nobody counts as signed in, otherwise a
// sidebar (brand, one button per page, the account row) beside the selected page, with the
// account menu over both while it is open, its coming and going timed on `clock`. Pages are made
// anew each time their section is entered or an account signs in, and only then: none while the
// sign-in screen covers them, so nothing one account left on a page shows to the next. The
// window's locale and layout direction follow the interface language, and every page
// re-translates its own texts in place.
class MainView final : public QWidget
{
    Q_OBJECT

public:
    MainView(AppModel &model, HistoryStore &historyStore,
        const PersonalVocabularyView::Services &vocabulary, MainNavigationModel &navigation,
        URLOpening &browser, QUrl website, Clock &clock, QWidget *parent = nullptr);

    // While the menu is open and not yet leaving.
    bool isAccountMenuPresented() const;
    void toggleAccountMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeSidebarLayout();
    QWidget *makeSidebar();
    void chooseRoot();
    void showSelectedPage();
    void makeSelectedPage();
    QWidget *makePage(MainSection section, QWidget *parent);
    void localize();
    void openAccountMenu();
    // The menu fades out over `animation`, or goes at once for zero. `returnFocus`: puts the
    // keyboard focus on the account row as soon as the closing event is handled.
    void closeAccountMenu(std::chrono::milliseconds animation, bool returnFocus);
    void performAccountMenuItem(SidebarAccountMenuItem item);
    void refreshAccountRow();

    AppModel &model;
    HistoryStore &historyStore;
    const PersonalVocabularyView::Services vocabulary;
    MainNavigationModel &navigation;
    Clock &clock;
    QStackedLayout *root;
    SignInView *signIn;
    QWidget *sidebarLayout = nullptr;
    QLabel *slogan = nullptr;
    std::map<MainSection, SidebarToolButton *> sectionButtons;
    SidebarAccountRow *accountRow = nullptr;
    QVBoxLayout *pageArea = nullptr;
    QWidget *page = nullptr;
    // The section `page` shows.
    std::optional<MainSection> pageSection;
    // While the menu is presented, and afterwards while it fades out.
    QPointer<AccountMenu> accountMenu;
};

} // namespace Quillo
