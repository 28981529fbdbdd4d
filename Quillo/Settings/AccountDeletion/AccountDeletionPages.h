#pragma once

#include "Settings/AccountDeletion/AccountDeletionSheetContent.h"

#include <QStackedWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Quillo {

class QuilloTextLabel;

// The four pages of the account deletion sheet, one shown at a time as the content says: the
// notices with the request for a code, the code entry, the wait while the server deletes, and
// the result. The pages only show; what their controls ask for goes up as signals.
class AccountDeletionPages final : public QStackedWidget
{
    Q_OBJECT

public:
    explicit AccountDeletionPages(QWidget *parent = nullptr);

    void present(const AccountDeletionSheetContent &content);

    QLineEdit *codeField() const { return code; }

Q_SIGNALS:
    void sendCodeClicked();
    void cancelClicked();
    void resendClicked();
    void deleteClicked();
    // Return in the code field.
    void codeSubmitted();
    void doneClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeNoticePage();
    QWidget *makeVerificationPage();
    QWidget *makeDeletingPage();
    QWidget *makeSuccessPage();
    QPushButton *makeCancelButton(QWidget *parent);

    QWidget *empty = nullptr;
    QWidget *notice = nullptr;
    QWidget *verification = nullptr;
    QWidget *deleting = nullptr;
    QWidget *success = nullptr;
    QuilloTextLabel *noticeError = nullptr;
    QPushButton *noticeCancel = nullptr;
    QPushButton *sendCode = nullptr;
    QWidget *sendProgress = nullptr;
    QLabel *sentLine = nullptr;
    QLineEdit *code = nullptr;
    QPushButton *resend = nullptr;
    QLabel *resendCountdown = nullptr;
    QWidget *resendSending = nullptr;
    QuilloTextLabel *verificationError = nullptr;
    QPushButton *verificationCancel = nullptr;
    QPushButton *deleteButton = nullptr;
    QWidget *appleNotice = nullptr;
    // The labels whose titles are kept on the leading side, whichever way their text reads.
    QList<QuilloTextLabel *> leadingTitles;
};

} // namespace Quillo
