#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Composition/ApplicationShell.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Dictation/DictationController.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackendEnvironment.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/EventLoop.h"
#include "History/HistoryStore.h"
#include "Panels/FloatingPanel.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/Linux/SecretServiceStore.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The object graph over the real desktop services of the headless session: the user's
// preferences file and keyring as a previous run left them.
class AppDelegateDesktopTest : public testing::Test
{
protected:
    void TearDown() override
    {
        (void)keychain.deleteAuthToken();
        QFile::remove(JsonPreferenceFile::defaultPath());
    }

    SecretServiceStore secrets;
    KeychainStore keychain {secrets, QuilloBackendRuntimeConfiguration::current()};
};

TEST_F(AppDelegateDesktopTest, BuildsTheModelFromTheStoredTokenAndPreferences)
{
    {
        JsonPreferenceFile userDefaults;
        ASSERT_TRUE(userDefaults.set(u"dictationSystemAudioBehavior", u"Duck"_s));
        ASSERT_TRUE(userDefaults.set(u"askAnythingDataConsentVersion", qint64(1)));
    }
    ASSERT_FALSE(keychain.saveAuthToken(u"stored-token"_s));

    const AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const AppModel &model = delegate.model();
    EXPECT_EQ(model.accountStatus(), QuilloAccountStatus::signedIn);
    // Only the exact raw value "duck" ducks.
    EXPECT_EQ(model.systemAudioBehavior(), SystemAudioBehavior::mute);
    EXPECT_TRUE(model.askConsentAccepted());
    EXPECT_EQ(model.phase(), DictationPhase::idle());
    // The session's accessibility bus is on.
    EXPECT_TRUE(model.accessibilityGranted());
}

TEST_F(AppDelegateDesktopTest, AnEmptyOrMissingTokenLeavesTheUserSignedOut)
{
    EXPECT_EQ(AppDelegate(std::make_unique<JsonPreferenceFile>()).model().accountStatus(),
        QuilloAccountStatus::signedOut);

    ASSERT_FALSE(keychain.saveAuthToken(QString()));
    EXPECT_EQ(AppDelegate(std::make_unique<JsonPreferenceFile>()).model().accountStatus(),
        QuilloAccountStatus::signedOut);
}

TEST_F(AppDelegateDesktopTest, TheModelShowsAndHidesTheVoiceBarAndTheCopyPanel)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    delegate.installPanels();
    AppModel &model = delegate.model();
    FloatingPanel &voiceBar = delegate.voiceBar()->panel();
    FloatingPanel &copyPanel = delegate.transcriptResult()->panel();

    model.onVoiceBarVisibilityChange(true);
    EXPECT_TRUE(voiceBar.isVisible());
    model.onVoiceBarVisibilityChange(false);
    EXPECT_TRUE(processEventsUntil([&] { return !voiceBar.isVisible(); }));

    const TranscriptResultPresentation result {
        {u"Not inserted."_s, {}, {}}, HistorySaveResult::ignored, {}};
    model.onTranscriptRequiresCopy(result);
    EXPECT_TRUE(copyPanel.isVisible());
    model.onDictationStarted();
    EXPECT_TRUE(processEventsUntil([&] { return !copyPanel.isVisible(); }));

    // A session that starts another way hides the panel as its phase becomes busy.
    model.onTranscriptRequiresCopy(result);
    model.dictation().state().setPhase(DictationPhase::connecting());
    EXPECT_TRUE(processEventsUntil([&] { return !copyPanel.isVisible(); }));
    model.dictation().state().setPhase(DictationPhase::idle());
}

// The launched program against the development backend, signed in from a token a previous run
// left in the keyring.
class AppDelegateHistoryDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        environment.emplace(backend, "app.quillo.mac.auth.history-test");
        const QString token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        userID = accounts.userForToken(token)->id;
        ASSERT_FALSE(keychain().saveAuthToken(token));
    }

    void TearDown() override
    {
        if (environment) {
            (void)keychain().deleteAuthToken();
            QFile::remove(JsonPreferenceFile::defaultPath());
        }
        environment.reset();
    }

    KeychainStore keychain() { return {secrets, QuilloBackendRuntimeConfiguration::current()}; }

    void storeOnServer(const QString &text)
    {
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = QDateTime::currentDateTimeUtc();
        record.text = text;
        record.operation = u"original"_s;
        history.store(userID, record, {});
    }

    DevelopmentBackend backend;
    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    DevelopmentHistory &history = *DevelopmentHistory::of(backend);
    std::optional<DevelopmentBackendEnvironment> environment;
    SecretServiceStore secrets;
    QString userID;
};

TEST_F(AppDelegateHistoryDesktopTest, TheHistoryComesUpToDateWhenTheMainWindowComesForward)
{
    storeOnServer(u"First"_s);
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const HistoryStore &store = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.model().accountStatus() == QuilloAccountStatus::signedIn
            && store.records().size() == 1 && !store.isRefreshing();
    }));
    EXPECT_TRUE(store.isStorageEnabled());

    storeOnServer(u"Second"_s);
    delegate.shell().reopen();
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(processEventsUntil([&] { return !store.isRefreshing(); }));
    ASSERT_EQ(store.records().size(), 2);
    EXPECT_EQ(store.records()[0]->text, u"Second"_s);
    delegate.model().prepareForTermination();
}

} // namespace
