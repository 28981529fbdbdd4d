#pragma once

#include "Settings/AccountDeletion/AccountDeletionSheetContent.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

namespace Quillo {

class AccountDeletionFlow;
class AccountDeletionPages;
class AppModel;
class Clock;
class ClockAlarm;

// The sheet through which the signed-in user deletes the account: a window-modal dialog over the
// settings window showing the page of the deletion flow's state and calling the model's deletion
// commands. It keeps only the typed code. While the code entry shows, a timeline ticks
// every second on the clock: its date is the time the resend countdown and the Delete button are
// worked out for and the time every command of the page sends. Closing the sheet cancels the
// deletion, acknowledges it once done, and does nothing while the server deletes; Escape does the
// same, and nothing either while a code request holds the Cancel button.
class AccountDeletionSheet final : public QDialog
{
    Q_OBJECT

public:
    AccountDeletionSheet(AppModel &model, Clock &clock, QWidget *parent);
    ~AccountDeletionSheet() override;

    const AccountDeletionSheetContent &content() const { return shown; }
    AccountDeletionPages &pages() const { return *m_pages; }

    void reject() override;

protected:
    // Once shown, and whenever its layout asks anew (its texts changed), the sheet takes the
    // height its texts need.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showContent();
    void followState();
    void resetInput();
    void submitCode();
    // The height of the sheet's texts at its width, within its bounds.
    void fitHeight();
    QString code() const;

    AppModel &model;
    const AccountDeletionFlow &deletion;
    Clock &clock;
    AccountDeletionPages *m_pages;
    AccountDeletionSheetContent shown;
    // The date of the timeline's last tick; invalid while the code entry is not shown.
    QDateTime date;
    std::unique_ptr<ClockAlarm> timeline;
};

} // namespace Quillo
