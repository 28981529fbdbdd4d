#pragma once

#include "MainWindow/HomePage/HomePageContent.h"

#include <QScrollArea>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace Quillo {

class AppModel;
class HistoryStore;
class HomeReadinessItem;
class MainNavigationModel;
class MainPageHeader;

// The home page: whether dictation can work (a tile per permission, and a way to the settings
// while one is missing), which shortcuts start it, and the three newest history entries. It
// changes nothing itself: its buttons go to the settings or the history page, and whatever the
// model or the history store publishes is shown in place: its buttons stay the same widgets, so
// the focus and the scroll position survive every change and a change of the interface language.
class HomeView final : public QScrollArea
{
    Q_OBJECT

public:
    HomeView(AppModel &model, HistoryStore &historyStore, MainNavigationModel &navigation,
        QWidget *parent = nullptr);

private:
    // Shows what the model and the store publish on the existing widgets.
    void refresh();
    QWidget *makeStatusSection(QWidget *parent);
    QWidget *makeShortcutsSection(QWidget *parent);
    QWidget *makeRecentSection(QWidget *parent);
    // Fills `card` anew with the blocks or the rows, which take no focus.
    void showShortcutBlocks(const QList<HomeShortcutBlock> &blocks);
    void showRecentRows(const QList<HomeRecentRow> &rows);

    AppModel &model;
    HistoryStore &historyStore;
    MainNavigationModel &navigation;
    HomePageContent shown;
    // Writes the recent rows' times; made anew for another zone, locale or day.
    std::unique_ptr<HistoryCalendarTexts> recentTimes;
    MainPageHeader *header = nullptr;
    QList<HomeReadinessItem *> tiles;
    QPushButton *goToSettings = nullptr;
    QWidget *shortcutsCard = nullptr;
    QWidget *recentSection = nullptr;
    QWidget *recentCard = nullptr;
};

} // namespace Quillo
