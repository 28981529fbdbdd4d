#pragma once

#include "MainWindow/HomePage/HomePageContent.h"

#include <QScrollArea>

namespace Quillo {

class AppModel;
class HistoryStore;
class MainNavigationModel;

// The home page: whether dictation can work (a tile per permission, and a way to the settings
// while one is missing), which shortcuts start it, and the three newest history entries. It
// changes nothing itself: its buttons go to the settings or the history page, and whatever the
// model or the history store publishes redraws it.
class HomeView final : public QScrollArea
{
    Q_OBJECT

public:
    HomeView(AppModel &model, HistoryStore &historyStore, MainNavigationModel &navigation,
        QWidget *parent = nullptr);

private:
    void refresh();
    QWidget *makeContent(const HomePageContent &content);
    QWidget *makeStatusSection(const HomePageContent &content, QWidget *parent);
    QWidget *makeShortcutsSection(const HomePageContent &content, QWidget *parent);
    QWidget *makeRecentSection(const HomePageContent &content, QWidget *parent);

    AppModel &model;
    HistoryStore &historyStore;
    MainNavigationModel &navigation;
};

} // namespace Quillo
