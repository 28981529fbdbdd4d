#include "Composition/AppDelegate.h"

#include "Composition/ApplicationShell.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"

#include "App/AppModel.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Fakes/EventLoop.h"
#include "History/CloudHistoryOutbox.h"
#include "History/HistoryStore.h"
#include "MainWindow/MainWindow.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Settings/AccountDeletion/AccountDeletionPages.h"
#include "Settings/AccountDeletion/AccountDeletionSheet.h"
#include "Settings/AccountPane/AccountPane.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "Vocabulary/PersonalVocabularyCache.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

using DeletionKind = QuilloAccountDeletionState::Kind;

// The launched program deletes an account of the development backend, signed in with Apple,
// from a token a previous run left in the keyring.
class AccountDeletionDesktopTest : public DevelopmentBackendDesktopFixture
{
protected:
    AccountDeletionDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.deletion-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        if (IsSkipped())
            return;
        const QString token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s, u"apple"_s);
        userID = accounts.userForToken(token)->id;
        ASSERT_FALSE(keychain().saveAuthToken(token));
    }

    // Writes a file of the account where the program keeps it.
    static void leaveFile(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    // Leaves an upload still queued and the cached vocabulary of the account.
    void leaveAccountData(const HistoryStore &history)
    {
        const auto directory = CloudHistoryOutbox().directoryPath(history.environment(), userID);
        ASSERT_TRUE(directory.hasValue());
        outbox = directory.value();
        leaveFile(QDir(outbox).filePath(u"queued.json"_s));
        PersonalVocabularySnapshot snapshot;
        snapshot.revision = 3;
        ASSERT_TRUE(vocabularyCache.save(snapshot, history.environment(), userID));
    }

    // The account is gone from the server, and nothing of it is left on this computer.
    void expectAccountDeleted(const AppModel &model, const HistoryStore &history)
    {
        // The outbox is removed on its worker.
        EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(outbox); }));
        EXPECT_FALSE(vocabularyCache.load(history.environment(), userID));
        EXPECT_TRUE(history.records().isEmpty());
        EXPECT_FALSE(keychain().readAuthToken().value().has_value());
        EXPECT_EQ(model.accountSession().status(), QuilloAccountStatus::signedOut);
        EXPECT_EQ(model.accountSession().name(), QString());
        EXPECT_EQ(model.accountSession().email(), QString());
        EXPECT_EQ(accounts.user(userID), nullptr);
    }

    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    const PersonalVocabularyCache vocabularyCache;
    QString userID;
    QString outbox;
};

TEST_F(AccountDeletionDesktopTest, TheDeletedAccountLeavesNothingBehindOnThisComputer)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    AppModel &model = delegate.model();
    const HistoryStore &history = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    // Signed in from the launch, and the launch's restore of the session ended.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountDeletion().canBegin() && !history.isRefreshing(); }));

    leaveAccountData(history);

    // The settings close only once the deleted account's result was acknowledged.
    int settingsResets = 0;
    QObject::connect(&delegate.shell(), &ApplicationShell::settingsResetRequested,
        &delegate.shell(), [&] { ++settingsResets; });

    model.beginAccountDeletion();
    model.requestAccountDeletionCode(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountDeletion().state().kind() == DeletionKind::awaitingCode; }));
    const auto *challenge
        = accounts.deletionChallenge(model.accountDeletion().state().challenge()->id);
    ASSERT_NE(challenge, nullptr);

    // A shortcut pressed meanwhile starts no dictation.
    delegate.dictation().handleShortcutPressed(ShortcutAction::dictation, 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.dictationState().phase().kind(), DictationPhase::Kind::idle);

    // A wrong code is refused by the server; the right one deletes the account.
    const QString wrongCode = challenge->code == u"000000" ? u"000001"_s : u"000000"_s;
    model.confirmAccountDeletion(wrongCode, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil([&] { return model.accountDeletion().error().has_value(); }));
    EXPECT_EQ(model.accountDeletion().error(), QuilloAccountDeletionError::invalidVerification);
    EXPECT_EQ(model.accountDeletion().state().kind(), DeletionKind::awaitingCode);

    model.confirmAccountDeletion(challenge->code, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountSession().status() == QuilloAccountStatus::signedOut; }));
    EXPECT_EQ(model.accountDeletion().state(), QuilloAccountDeletionState::deleted(true));
    expectAccountDeleted(model, history);

    QCoreApplication::processEvents();
    EXPECT_EQ(settingsResets, 0);

    model.acknowledgeAccountDeletion();
    EXPECT_EQ(model.accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_TRUE(processEventsUntil([&] { return settingsResets == 1; }));
    model.prepareForTermination();
}

TEST_F(AccountDeletionDesktopTest, TheSettingsSheetDeletesTheAccountWithTheMailedCode)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    AppModel &model = delegate.model();
    const HistoryStore &history = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountDeletion().canBegin() && !history.isRefreshing(); }));
    leaveAccountData(history);

    SettingsSupportCoordinator &settings = delegate.settingsSupport();
    settings.showSettings(SettingsDestination::account);
    QWidget *window = settings.settingsWindow().window();
    ASSERT_TRUE(processEventsUntil([&] { return window->isVisible(); }));
    int mainWindowRequests = 0;
    QObject::connect(&delegate.shell(), &ApplicationShell::mainWindowRequested, &delegate.shell(),
        [&] { ++mainWindowRequests; });
    window->findChild<AccountPane *>()->deleteButton()->click();
    AccountDeletionSheet *sheet = window->findChild<SettingsView *>()->deletionSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->isActiveWindow(); }));
    const auto page = [&] { return sheet->content().page; };
    using Page = AccountDeletionSheetContent::Page;

    sheet->pages().findChild<QPushButton *>(u"account.deletion.send-code"_s)->click();
    ASSERT_TRUE(processEventsUntil([&] {
        return page() == Page::verification && sheet->focusWidget() == sheet->pages().codeField();
    }));
    const auto *challenge
        = accounts.deletionChallenge(model.accountDeletion().state().challenge()->id);
    ASSERT_NE(challenge, nullptr);
    // The mail's code as a reader copies it, with a space in the middle.
    sheet->pages().codeField()->insert(challenge->code.left(3) + u' ' + challenge->code.mid(3));
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->pages().codeField(), &returnKey);
    EXPECT_EQ(page(), Page::deleting);

    // The success page shows at once; the local clean-up ends with the sign-out.
    ASSERT_TRUE(processEventsUntil([&] {
        return page() == Page::success
            && model.accountSession().status() == QuilloAccountStatus::signedOut;
    }));
    EXPECT_TRUE(sheet->content().showsAppleNotice);
    expectAccountDeleted(model, history);
    // The window stays up and in front with its result until the user is done with it.
    int settingsResets = 0;
    QObject::connect(&delegate.shell(), &ApplicationShell::settingsResetRequested,
        &delegate.shell(), [&] { ++settingsResets; });
    processPendingEvents();
    EXPECT_EQ(settingsResets, 0);
    EXPECT_EQ(mainWindowRequests, 0);
    EXPECT_TRUE(sheet->isActiveWindow());

    sheet->pages().findChild<QPushButton *>(u"account.deletion.done"_s)->click();
    EXPECT_EQ(model.accountDeletion().state(), QuilloAccountDeletionState::idle());
    EXPECT_TRUE(processEventsUntil([&] { return settingsResets == 1; }));
    EXPECT_FALSE(window->isVisible());
    // Then the main window comes forward with its sign-in screen.
    EXPECT_EQ(mainWindowRequests, 1);
    EXPECT_TRUE(processEventsUntil(
        [] { return qobject_cast<MainWindow *>(QApplication::activeWindow()) != nullptr; }));
    model.prepareForTermination();
}

} // namespace
