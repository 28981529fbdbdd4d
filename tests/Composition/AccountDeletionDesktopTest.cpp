#include "Composition/AppDelegate.h"

#include "Composition/ApplicationShell.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"

#include "App/AppModel.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Fakes/EventLoop.h"
#include "History/CloudHistoryOutbox.h"
#include "History/HistoryStore.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Vocabulary/PersonalVocabularyCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

using Kind = QuilloAccountDeletionState::Kind;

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

    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    QString userID;
};

TEST_F(AccountDeletionDesktopTest, TheDeletedAccountLeavesNothingBehindOnThisComputer)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    AppModel &model = delegate.model();
    const HistoryStore &history = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    // Signed in from the launch, and the launch's restore of the session ended.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.canBeginAccountDeletion() && !history.isRefreshing(); }));

    // An upload still queued and the cached vocabulary of the account.
    const auto outbox = CloudHistoryOutbox().directoryPath(history.environment(), userID);
    ASSERT_TRUE(outbox.hasValue());
    leaveFile(QDir(outbox.value()).filePath(u"queued.json"_s));
    const PersonalVocabularyCache vocabularyCache;
    PersonalVocabularySnapshot snapshot;
    snapshot.revision = 3;
    ASSERT_TRUE(vocabularyCache.save(snapshot, history.environment(), userID));

    // The settings close only once the deleted account's result was acknowledged.
    int settingsResets = 0;
    QObject::connect(&delegate.shell(), &ApplicationShell::settingsResetRequested,
        &delegate.shell(), [&] { ++settingsResets; });

    model.beginAccountDeletion();
    model.requestAccountDeletionCode(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountDeletionState().kind() == Kind::awaitingCode; }));
    const auto *challenge
        = accounts.deletionChallenge(model.accountDeletionState().challenge()->id);
    ASSERT_NE(challenge, nullptr);

    // A shortcut pressed meanwhile starts no dictation.
    model.dictation().handleShortcutPressed(ShortcutAction::dictation, 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.phase().kind(), DictationPhase::Kind::idle);

    // A wrong code is refused by the server; the right one deletes the account.
    const QString wrongCode = challenge->code == u"000000" ? u"000001"_s : u"000000"_s;
    model.confirmAccountDeletion(wrongCode, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil([&] { return model.accountDeletionError().has_value(); }));
    EXPECT_EQ(model.accountDeletionError(), QuilloAccountDeletionError::invalidVerification);
    EXPECT_EQ(model.accountDeletionState().kind(), Kind::awaitingCode);

    model.confirmAccountDeletion(challenge->code, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountStatus() == QuilloAccountStatus::signedOut; }));
    EXPECT_EQ(model.accountDeletionState(), QuilloAccountDeletionState::deleted(true));
    EXPECT_FALSE(QFileInfo::exists(outbox.value()));
    EXPECT_FALSE(vocabularyCache.load(history.environment(), userID));
    EXPECT_TRUE(history.records().isEmpty());
    EXPECT_FALSE(keychain().readAuthToken().value().has_value());
    EXPECT_EQ(model.accountName(), QString());
    EXPECT_EQ(model.accountEmail(), QString());
    EXPECT_EQ(accounts.user(userID), nullptr);

    QCoreApplication::processEvents();
    EXPECT_EQ(settingsResets, 0);

    model.acknowledgeAccountDeletion();
    EXPECT_EQ(model.accountDeletionState(), QuilloAccountDeletionState::idle());
    EXPECT_TRUE(processEventsUntil([&] { return settingsResets == 1; }));
    model.prepareForTermination();
}

} // namespace
