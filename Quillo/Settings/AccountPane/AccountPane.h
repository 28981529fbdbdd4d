#pragma once

#include "Views/PageBlocks/ParkedFocus.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace Quillo {

class AppModel;
class HistoryStore;

// The account settings, three cards one under the other: who is signed in, how long the server
// keeps the history (or a way to fetch it again while the retention is unknown), and the danger
// zone whose button opens the account deletion. The pane keeps no state: it shows the model and
// the history store and hands every choice to them.
class AccountPane final : public QWidget
{
    Q_OBJECT

public:
    AccountPane(AppModel &model, HistoryStore &history, QWidget *parent = nullptr);

    QComboBox *retentionPicker() const { return retention; }
    QPushButton *refreshButton() const { return refresh; }
    QWidget *activityIndicator() const { return activity; }
    QLabel *historyErrorLine() const { return historyError; }
    QPushButton *deleteButton() const { return deletion; }

private:
    QWidget *makeSummary();
    QWidget *makeHistoryCard();
    QWidget *makeDangerZone();
    void showAccount();
    void showHistory();
    void showDeletion();

    AppModel &model;
    HistoryStore &history;
    QLabel *initials = nullptr;
    QLabel *name = nullptr;
    QLabel *email = nullptr;
    QWidget *summary = nullptr;
    QComboBox *retention = nullptr;
    QPushButton *refresh = nullptr;
    QWidget *activity = nullptr;
    QLabel *historyError = nullptr;
    QPushButton *deletion = nullptr;
    ParkedFocus parkedFocus {*this};
};

} // namespace Quillo
