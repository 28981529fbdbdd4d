/*
 * Builds the program's whole object graph through AppDelegate and checks what the user would see
 * of it: account status, floating panels, menus, settings and history pages. The first fixture
 * works with the keyring and preferences file alone, and its tests mostly emit the model's signals
 * by hand. The second adds a development backend and an account whose token is already stored.
 * Much of the work ends on the event loop, so tests wait with processEventsUntil before they look.
 * Each test that launches the program calls prepareForTermination before its delegate is
 * destroyed.
 */
#include "Composition/AppDelegate.h"

#include "Composition/ApplicationShell.h"
#include "Composition/DevelopmentBackendDesktopFixture.h"
#include "MainWindow/MainView.h"
#include "MainWindow/MainWindow.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Panels/MainMenu.h"
#include "Panels/StatusMenuController.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"

#include "App/AppModel.h"
#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/Exchange/AskSession.h"
#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Dictation/DictationController.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/CloudRecordSave.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "History/HistoryPage/HistoryRow.h"
#include "History/HistoryStore.h"
#include "Localization/L10n.h"
#include "Panels/FloatingPanel.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Views/PageBlocks/ConfirmationAlert.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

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
    // Runs even when a fatal assertion ended the test early, so the next one starts with neither
    // token nor preferences. The delegate is a local of the test and is gone by now. The result of
    // the deletion is ignored, as many tests store no token.
    void TearDown() override
    {
        (void)keychain.deleteAuthToken();
        QFile::remove(JsonPreferenceFile::defaultPath());
    }

    // Declared before the keychain, which is built on it.
    SecretServiceStore secrets;
    KeychainStore keychain {secrets, QuilloBackendRuntimeConfiguration::current()};
};

// The account's status once the stored token, read off the main thread, has come back.
QuilloAccountStatus storedAccountStatus(const AppDelegate &delegate)
{
    const AccountSessionFlow &account = delegate.model().accountSession();
    // An ASSERT can't be used in a function that returns a value. If the wait fails, the status
    // returned is still restoring, so the caller's comparison fails as well.
    EXPECT_TRUE(
        processEventsUntil([&] { return account.status() != QuilloAccountStatus::restoring; }));
    return account.status();
}

TEST_F(AppDelegateDesktopTest, BuildsTheModelFromTheStoredTokenAndPreferences)
{
    {
        // The inner scope ends this object before the delegate opens the same file with one of its
        // own.
        JsonPreferenceFile userDefaults;
        ASSERT_TRUE(userDefaults.set(u"dictationSystemAudioBehavior", u"Duck"_s));
        ASSERT_TRUE(userDefaults.set(u"askAnythingDataConsentVersion", qint64(1)));
    }
    // The save returns something that tests true on failure, hence ASSERT_FALSE. The token has to
    // be stored before the delegate exists, because building the delegate is enough to start the
    // restore.
    ASSERT_FALSE(keychain.saveAuthToken(u"stored-token"_s));

    const AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const AppModel &model = delegate.model();
    EXPECT_EQ(storedAccountStatus(delegate), QuilloAccountStatus::signedIn);
    // Only the exact raw value "duck" ducks.
    EXPECT_EQ(model.preferences().systemAudioBehavior, SystemAudioBehavior::mute);
    // The stored consent version 1 is what counts as accepted here.
    EXPECT_TRUE(model.preferences().askConsentAccepted);
    EXPECT_EQ(model.dictationState().phase(), DictationPhase::idle());
    // The session's accessibility bus is on, whenever it answers.
    EXPECT_TRUE(processEventsUntil([&] { return model.permissions().accessibilityGranted; }));
}

TEST_F(AppDelegateDesktopTest, AnEmptyOrMissingTokenLeavesTheUserSignedOut)
{
    // The temporary delegate lives until the whole comparison is done, so it is still there while
    // storedAccountStatus processes events. Nothing has been stored yet: this is the missing
    // token.
    EXPECT_EQ(storedAccountStatus(AppDelegate(std::make_unique<JsonPreferenceFile>())),
        QuilloAccountStatus::signedOut);

    // Now an entry exists but holds an empty string, which must not count as a session.
    ASSERT_FALSE(keychain.saveAuthToken(QString()));
    EXPECT_EQ(storedAccountStatus(AppDelegate(std::make_unique<JsonPreferenceFile>())),
        QuilloAccountStatus::signedOut);
}

TEST_F(AppDelegateDesktopTest, TheModelShowsAndHidesTheVoiceBarAndTheCopyPanel)
{
    // Widgets need a QApplication. Under a plain QCoreApplication creating one would abort the
    // whole run, so the test is skipped.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    // Sets up the panels without launching the program, so the signals below are all that moves
    // them.
    delegate.installPanels();
    AppModel &model = delegate.model();
    FloatingPanel &voiceBar = delegate.voiceBar()->panel();
    FloatingPanel &copyPanel = delegate.transcriptResult()->panel();

    // The model's signals are emitted from outside, in place of a real dictation. Showing is
    // expected within the signal itself, while hiding may take further turns of the event loop and
    // is waited for.
    Q_EMIT model.voiceBarVisibilityRequested(true);
    EXPECT_TRUE(voiceBar.isVisible());
    Q_EMIT model.voiceBarVisibilityRequested(false);
    EXPECT_TRUE(processEventsUntil([&] { return !voiceBar.isVisible(); }));

    const TranscriptResultPresentation result {
        {u"Not inserted."_s, {}, {}}, HistorySaveResult::ignored, {}, {}};
    Q_EMIT model.transcriptRequiresCopy(result);
    EXPECT_TRUE(copyPanel.isVisible());
    Q_EMIT model.dictationStarted();
    EXPECT_TRUE(processEventsUntil([&] { return !copyPanel.isVisible(); }));

    // A session that starts another way hides the panel as its phase becomes busy.
    Q_EMIT model.transcriptRequiresCopy(result);
    // Only the phase changes here and dictationStarted is not emitted, so this covers the second
    // way to hide the panel.
    delegate.dictation().state().setPhase(DictationPhase::connecting());
    EXPECT_TRUE(processEventsUntil([&] { return !copyPanel.isVisible(); }));
    delegate.dictation().state().setPhase(DictationPhase::idle());
}

// The model asks from inside a start; the question comes after that start has returned.
TEST_F(AppDelegateDesktopTest, TheAskConsentRequestAsksAboutTheDataUse)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    delegate.installPanels();
    // Set beforehand, because the question comes up while events are processed and nobody is there
    // to click.
    ConfirmationAlert::setNextAnswer(false);

    Q_EMIT delegate.model().askConsentRequested();
    // The last question is kept between tests, so one from an earlier test may still be there.
    // That is why the title is compared instead of expecting no question at all.
    const auto &asked = ConfirmationAlert::lastQuestion();
    EXPECT_FALSE(asked && asked->title == L10n::string(u"ask.consent.title"));
    processPendingEvents();

    // The whole question is compared, so a changed button title or a destructive style fails too,
    // not only a changed text.
    const ConfirmationAlert::Question expected {
        .title = u"Allow Ask to Use Your Data?"_s,
        .message = L10n::string(u"ask.data_use") + u"\n\nThanks. Start Ask again to use it."_s,
        .confirmTitle = u"Allow"_s,
        .cancelTitle = u"Cancel Ask"_s,
        .isDestructive = false,
    };
    EXPECT_EQ(ConfirmationAlert::lastQuestion(), expected);
}

// Finds the first visible top-level window of the type, or nullptr. The visibility check matters
// because a closed window stays among the top-level widgets until it is deleted.
template<typename Window>
Window *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

TEST_F(AppDelegateDesktopTest, TheMainWindowCarriesTheMainMenuWhoseChordsTheSettingsWindowShares)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    delegate.applicationDidFinishLaunching();
    MainWindow *mainWindow = shownWindow<MainWindow>();
    ASSERT_NE(mainWindow, nullptr);
    const auto *bar = mainWindow->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    // Counts the menus of the bar, so adding or removing one means changing this number.
    EXPECT_EQ(bar->actions().size(), 3);
    // At its smallest the window still gives the page its own minimum below the bar.
    mainWindow->resize(mainWindow->minimumSize());
    ASSERT_TRUE(
        processEventsUntil([&] { return mainWindow->size() == mainWindow->minimumSize(); }));
    const QRect page = mainWindow->findChild<MainView *>()->geometry();
    // The menu bar takes its height from the window. A minimum size that forgot the bar would
    // squeeze the page below 620 or push its bottom edge out of the window.
    EXPECT_GE(page.height(), 620);
    EXPECT_LE(page.bottom(), mainWindow->rect().bottom());
    MainMenu &menu = *delegate.shell().mainMenu();

    // A shown window becomes active only when the window system says so, hence the wait before
    // commands are triggered.
    ASSERT_TRUE(processEventsUntil([&] { return mainWindow->isActiveWindow(); }));
    menu.action(MainMenuCommand::close)->trigger();
    // Closing hides the main window but must not delete it: the same pointer is used here and
    // again after the history command brings it back.
    EXPECT_FALSE(mainWindow->isVisible());
    menu.action(MainMenuCommand::openHistory)->trigger();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(delegate.navigation().selection(), MainSection::history);

    delegate.showSettings(std::nullopt);
    const QWidget *settings = delegate.settingsSupport().settingsWindow().window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // The settings window has no menu bar. It holds the very same QAction objects instead, which
    // is what makes their shortcuts work while it is in front.
    EXPECT_TRUE(settings->actions().contains(menu.action(MainMenuCommand::quit)));
    EXPECT_TRUE(settings->findChildren<QMenuBar *>().isEmpty());
    delegate.model().prepareForTermination();
}

// The launched program against the development backend, signed in from a token a previous run
// left in the keyring.
class AppDelegateHistoryDesktopTest : public DevelopmentBackendDesktopFixture
{
protected:
    AppDelegateHistoryDesktopTest()
        : DevelopmentBackendDesktopFixture("app.quillo.mac.auth.history-test")
    { }

    void SetUp() override
    {
        DevelopmentBackendDesktopFixture::SetUp();
        // A skip in the base class only leaves the base's own SetUp, so this one has to check for
        // it before it touches the accounts or the keyring.
        if (IsSkipped())
            return;
        // Signs in on the server side only. The program learns of the session from the keyring, as
        // it would after a restart.
        const QString token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        userID = accounts.userForToken(token)->id;
        ASSERT_FALSE(keychain().saveAuthToken(token));
    }

    // Writes straight into the backend's history, past the program, which can find the record only
    // through a refresh. Each call makes a new ID, so two calls give two records.
    void storeOnServer(const QString &text)
    {
        CloudHistoryRecord record;
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = QDateTime::currentDateTimeUtc();
        record.text = text;
        record.operation = u"original"_s;
        history.store(userID, record, {});
    }

    // These refer into the backend, a member of the base class, which is built before them.
    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    DevelopmentHistory &history = *DevelopmentHistory::of(backend);
    QString userID;
};

TEST_F(AppDelegateHistoryDesktopTest, TheHistoryComesUpToDateWhenTheMainWindowComesForward)
{
    storeOnServer(u"First"_s);
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const HistoryStore &store = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    // The status alone isn't enough: sign-in can be reported before the history has arrived.
    // Waiting for the refresh to end also makes sure that the one checked below is a new one.
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.model().accountSession().status() == QuilloAccountStatus::signedIn
            && store.records().size() == 1 && !store.isRefreshing();
    }));
    EXPECT_TRUE(store.isStorageEnabled());

    storeOnServer(u"Second"_s);
    delegate.shell().reopen();
    // Checked with no events processed in between, so reopen() itself must start the refresh.
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(processEventsUntil([&] { return !store.isRefreshing(); }));
    ASSERT_EQ(store.records().size(), 2);
    // Newest first: "Second" was stored later and goes above "First".
    EXPECT_EQ(store.records()[0]->text, u"Second"_s);
    delegate.model().prepareForTermination();
}

TEST_F(AppDelegateHistoryDesktopTest, TheStatusMenuAndCtrlCommaOpenTheSettingsAtTheGeneralPane)
{
    storeOnServer(u"First"_s);
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const HistoryStore &store = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    // Signed in once the launch's restore has its answer.
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.model().accountSession().status() == QuilloAccountStatus::signedIn
            && store.records().size() == 1 && !store.isRefreshing();
    }));
    UtilityWindowController &settings = delegate.settingsSupport().settingsWindow();

    // Performs the command directly, with no tray icon or open menu needed.
    delegate.shell().statusMenu()->perform(
        StatusMenuCommand {StatusMenuCommand::Kind::openSettings, {}, {}});
    processPendingEvents();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(delegate.settingsSupport().settings().category(), SettingsCategory::general);

    settings.window()->close();
    processPendingEvents();
    // After a close the controller gives its window up, so the second opening has to build a new
    // one. The pointer is therefore asked for again each time and not kept.
    ASSERT_EQ(settings.window(), nullptr);
    delegate.shell().mainMenu()->action(MainMenuCommand::settings)->trigger();
    processPendingEvents();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(delegate.settingsSupport().settings().category(), SettingsCategory::general);
    delegate.model().prepareForTermination();
}

TEST_F(AppDelegateHistoryDesktopTest, ADictationFromTheStatusMenuPutsTheAskPanelAwayFirst)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    delegate.applicationDidFinishLaunching();
    AskSession &session = delegate.model().askSession();
    // Set up by hand, so the test doesn't depend on the account having finished its restore.
    session.begin(QUuid::createUuid(), {});
    // A blank instruction fails at once, with no request: the panel has an outcome to show.
    ASSERT_TRUE(runTask(session.submit(u" "_s, u"token"_s, u"en"_s, {})));
    Q_EMIT delegate.model().askResultVisibilityRequested(true);
    ASSERT_NE(delegate.askResult()->panel(), nullptr);
    ASSERT_TRUE(delegate.askResult()->panel()->isVisible());

    // Looked at straight after the signal, with no events processed: the panel has to be away by
    // the time the emit returns.
    Q_EMIT delegate.dictation().stepAsideRequested();
    EXPECT_FALSE(delegate.askResult()->panel()->isVisible());
    // The panel object stays for the next answer, but its view, and with it the text of this one,
    // is dropped.
    EXPECT_EQ(delegate.askResult()->view(), nullptr) << "its content goes with it";
    delegate.model().prepareForTermination();
}

// One account's dictation and answer are not left on screen for whoever signs in next.
TEST_F(AppDelegateHistoryDesktopTest, ASignOutPutsTheCopyAndAskPanelsAway)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    delegate.applicationDidFinishLaunching();
    AppModel &model = delegate.model();
    // Signing out means something only once the stored session has been restored.
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountSession().status() == QuilloAccountStatus::signedIn; }));
    FloatingPanel &copyPanel = delegate.transcriptResult()->panel();
    Q_EMIT model.transcriptRequiresCopy(
        {{u"Meet the lawyer at noon."_s, {}, {}}, HistorySaveResult::persisted, {}, {}});
    ASSERT_TRUE(copyPanel.isVisible());
    AskSession &session = model.askSession();
    session.begin(QUuid::createUuid(), {});
    ASSERT_TRUE(runTask(session.submit(u" "_s, u"token"_s, u"en"_s, {})));
    Q_EMIT model.askResultVisibilityRequested(true);
    ASSERT_TRUE(delegate.askResult()->panel()->isVisible());

    model.signOut();
    // Hiding isn't enough. The view must be gone too, so that the dictated text can't come back
    // when the panel is next shown.
    EXPECT_TRUE(processEventsUntil([&] {
        return !copyPanel.isVisible() && delegate.transcriptResult()->view() == nullptr;
    }));
    EXPECT_TRUE(processEventsUntil([&] { return delegate.askResult()->view() == nullptr; }));
    model.prepareForTermination();
}

// A laptop that starts before its network is up: the launch's refresh never gets an answer. The
// retry signs in quietly: the main window the user closed meanwhile stays closed.
TEST_F(AppDelegateHistoryDesktopTest, ARestoreWhoseRefreshWasDroppedSignsInWhenTriedAgain)
{
    // Set before the delegate is built, because the restore starts with it. The first refresh
    // takes the count from 1 to 0 and gets no answer, and the next one is served normally.
    accounts.refreshesToDrop = 1;
    storeOnServer(u"First"_s);
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    const AppModel &model = delegate.model();
    const HistoryStore &store = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.accountSession().status() == QuilloAccountStatus::expired; }));
    EXPECT_EQ(accounts.refreshesToDrop, 0);
    // Expired is not signed out: the token stays in the keyring, so the session can still be
    // restored.
    EXPECT_TRUE(keychain().readAuthToken().value().has_value());
    processPendingEvents();
    MainWindow *mainWindow = shownWindow<MainWindow>();
    ASSERT_NE(mainWindow, nullptr);
    mainWindow->close();
    // Collects each request to open a window from here on. The list must still be empty after the
    // sign-in.
    QStringList requested;
    QObject::connect(&delegate.shell(), &ApplicationShell::mainWindowRequested, &delegate.shell(),
        [&] { requested.append(u"mainWindow"_s); });
    QObject::connect(&delegate.shell(), &ApplicationShell::settingsRequested, &delegate.shell(),
        [&] { requested.append(u"settings"_s); });

    ASSERT_TRUE(processEventsUntil([&] {
        return model.accountSession().status() == QuilloAccountStatus::signedIn
            && store.records().size() == 1 && !store.isRefreshing();
    }));
    processPendingEvents();
    EXPECT_EQ(requested, QStringList());
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_EQ(model.accountSession().name(), u"Ada Lovelace"_s);
    qsizetype refreshes = 0;
    for (const BackendRequest &request : backend.requests())
        refreshes += request.path == u"api/collections/users/auth-refresh"_s ? 1 : 0;
    // One dropped and one answered make two. A third would mean that the program asked again with
    // no need.
    EXPECT_EQ(refreshes, 2);
    delegate.model().prepareForTermination();
}

// What the user sees of a saved dictation: the history page and the home page's recent list redraw
// from the store as the dictation's entry is saved, and deleting it on the page deletes it on the
// server.
TEST_F(AppDelegateHistoryDesktopTest, ASavedDictationReachesBothPagesAndItsDeletionTheServer)
{
    AppDelegate delegate(std::make_unique<JsonPreferenceFile>());
    HistoryStore &store = delegate.historyStore();
    delegate.applicationDidFinishLaunching();
    // The account has no records yet, so enabled storage is waited for in place of a record count.
    ASSERT_TRUE(processEventsUntil([&] {
        return delegate.model().accountSession().status() == QuilloAccountStatus::signedIn
            && store.isStorageEnabled() && !store.isRefreshing();
    }));
    // A page left is deleted once events are handled; here at once.
    const auto showPage = [&](MainSection section) {
        // Leaving a page only schedules its deletion. Without the flush its rows would still be
        // children of the window, and the searches below could find them.
        delegate.showMainWindow(section);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    showPage(MainSection::history);
    MainWindow *window = shownWindow<MainWindow>();
    ASSERT_TRUE(window);
    // Picks the row with the smallest y, because findChildren follows the order of the object tree
    // and not that on screen. With no rows it returns an empty string, so it can be polled while
    // the page is still filling.
    const auto topRowText = [&]() -> QString {
        const auto rows = window->findChildren<HistoryRow *>();
        const auto top = std::min_element(rows.begin(), rows.end(),
            [](const HistoryRow *a, const HistoryRow *b) { return a->y() < b->y(); });
        if (top == rows.end())
            return {};
        return (*top)->findChild<QLabel *>(u"history.record.transcript"_s)->text();
    };

    CloudHistoryRecord older;
    older.clientRecordID = QUuid::createUuid();
    // An hour back, so the dictation saved below is the newer entry and must take the top row.
    older.occurredAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    older.text = u"An older note"_s;
    older.operation = u"original"_s;
    history.store(userID, older, {});
    store.refresh();
    ASSERT_TRUE(processEventsUntil([&] { return topRowText() == u"An older note"_s; }));
    CloudHistoryRecordDraft dictation;
    dictation.sessionID = QUuid::createUuid();
    dictation.text = u"Delivered by the road"_s;
    dictation.sourceText = u"delivered by the road"_s;
    dictation.sourceApplication = u"Editor"_s;
    dictation.safeError = HistorySafeError::audioUnavailable;
    // Persisted is the answer of the local save. The upload to the server goes on by itself and is
    // waited for below.
    ASSERT_EQ(saveCloudRecord(store, dictation), HistorySaveResult::persisted);
    EXPECT_TRUE(processEventsUntil([&] { return topRowText() == u"Delivered by the road"_s; }));
    // The record must have reached the server before it is deleted. Otherwise the count of 1
    // expected at the end could be met by the older note alone.
    ASSERT_TRUE(processEventsUntil([&] { return history.records(userID).size() == 2; }));

    showPage(MainSection::home);
    const auto recentTexts = [&] {
        QStringList texts;
        for (const QWidget *row : window->findChildren<QWidget *>(u"home.recent.row"_s))
            texts.append(row->findChild<QLabel *>(u"history.record.transcript"_s)->text());
        return texts;
    };
    // The full list is compared, so a missing, extra or swapped row fails.
    EXPECT_TRUE(processEventsUntil([&] {
        return recentTexts() == QStringList {u"Delivered by the road"_s, u"An older note"_s};
    }));

    // The page asks for a sync as it is shown; its end draws the rows anew.
    showPage(MainSection::history);
    // Rows are replaced when the sync ends, so the row to delete is looked up only afterwards. A
    // pointer taken earlier could belong to a row that no longer exists.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !store.isRefreshing() && topRowText() == u"Delivered by the road"_s; }));
    // The page applies the end of the sync on its next turn, the rows' menus with it.
    processPendingEvents();
    HistoryRow *row = nullptr;
    for (HistoryRow *candidate : window->findChildren<HistoryRow *>()) {
        if (candidate->findChild<QLabel *>(u"history.record.transcript"_s)->text()
            == u"Delivered by the road"_s)
            row = candidate;
    }
    ASSERT_TRUE(row);
    QMenu menu;
    row->fillMenu(menu);
    // Deleting is the last action of the menu. An action added after it would be triggered here in
    // its place.
    menu.actions().last()->trigger();
    // The server goes from two records to one, and then the page must show the older note on top
    // again.
    EXPECT_TRUE(processEventsUntil([&] { return history.records(userID).size() == 1; }));
    EXPECT_TRUE(processEventsUntil([&] { return topRowText() == u"An older note"_s; }));
    delegate.model().prepareForTermination();
}

} // namespace
