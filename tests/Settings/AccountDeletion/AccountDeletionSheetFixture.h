#pragma once

#include "Settings/AccountDeletion/AccountDeletionPages.h"
#include "Settings/AccountDeletion/AccountDeletionSheet.h"
#include "Settings/AccountPane/AccountPane.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace Quillo {

// The settings window of a signed-in account at its account pane, whose delete button opens the
// deletion sheet over the model's real deletion flow; the account client answers as the test
// says, and the sheet's timeline runs on the fixture's manual clock.
class AccountDeletionSheetFixture : public SettingsWindowFixture
{
protected:
    void signIn()
    {
        keychain->token = QStringLiteral("stored-token");
        model = makeModel();
        startSignedIn(*model);
    }

    AccountDeletionSheet *sheet() const
    {
        return coordinator->settingsWindow().window()->findChild<SettingsView *>()->deletionSheet();
    }

    // Signs in, opens the settings at the account pane and presses its delete button.
    AccountDeletionSheet &openSheet()
    {
        if (!model)
            signIn();
        showSettings(SettingsDestination::account);
        find<AccountPane>(QString())->deleteButton()->click();
        processPendingEvents();
        EXPECT_NE(sheet(), nullptr);
        return *sheet();
    }

    // Sends the code from the notice and lets the server's challenge arrive.
    void reachCodeEntry()
    {
        button(QStringLiteral("account.deletion.send-code"))->click();
        accountClient->challengeReply.resolve(
            AccountDeletionChallengeReply {QStringLiteral("challenge000001"), 600, 60});
        processEventsUntil([this] {
            return model->accountDeletion().state().kind()
                == QuilloAccountDeletionState::Kind::awaitingCode;
        });
        processPendingEvents();
    }

    // The control `name` of the page the sheet shows.
    template<typename T = QPushButton>
    T *button(const QString &name) const
    {
        return sheet()->pages().currentWidget()->findChild<T *>(name);
    }
    QLineEdit &codeField() const { return *sheet()->pages().codeField(); }

    void type(const QString &text) const { codeField().insert(text); }
    static void press(QWidget &target, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }
};

} // namespace Quillo
