#pragma once

#include "History/HistoryPage/HistoryPageContent.h"
#include "Views/PageBlocks/NextTurnRefresh.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace Quillo {

class HistoryBannerButton;
class HistoryListView;
class HistoryStore;
class MainPageHeader;
class QuilloTextLabel;
class SymbolView;

// The history page: the store's records by day with a search, the banner saying where the
// history lives and for how long, the store's last error, and clearing everything behind a
// confirmation. It holds no history of its own: whatever the store publishes redraws it, and its
// actions are the store's commands. Made anew each time it is shown, it asks the store for fresh
// records then. Leaving it (for another page, or closing the window) stops a recording still on
// its way to be played.
class HistoryView final : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryView(HistoryStore &store, QWidget *parent = nullptr);
    ~HistoryView() override;

    QString searchText() const;
    void setSearchText(const QString &text);
    // Asks before clearing the store's whole history, then clears it.
    void confirmClearAll();

Q_SIGNALS:
    // The banner of a cloud-backed history was clicked: the account's settings are wanted.
    void settingsRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeSearchField();
    QWidget *makeEmptyState();
    void refresh();

    HistoryStore &store;
    // The store, or none once it is gone (a page may outlive it).
    QPointer<HistoryStore> liveStore;
    MainPageHeader *header;
    QToolButton *moreButton;
    QAction *clearAction = nullptr;
    QuilloTextLabel *errorLine;
    HistoryBannerButton *banner;
    QLineEdit *search = nullptr;
    QToolButton *clearSearch = nullptr;
    QStackedWidget *body;
    SymbolView *emptySymbol = nullptr;
    QLabel *emptyTitle = nullptr;
    QLabel *emptyMessage = nullptr;
    HistoryListView *list = nullptr;
    // The store publishes several values at the end of a sync: the page is derived once, on the
    // next turn of the event loop, for all of them.
    NextTurnRefresh nextRefresh {*this, [this] { refresh(); }};
};

} // namespace Quillo
