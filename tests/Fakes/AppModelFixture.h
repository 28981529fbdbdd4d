#pragma once

#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "Ask/Exchange/AskSession.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/KeychainStoreError.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeAccountClient.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakeAskSelectionCapture.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeAudioCuePlayer.h"
#include "Fakes/FakeAudioInputDeviceManager.h"
#include "Fakes/FakeAuthTokenStore.h"
#include "Fakes/FakeFeedbackClient.h"
#include "Fakes/FakeHistoryStore.h"
#include "Fakes/FakeHotKeyMonitor.h"
#include "Fakes/FakeMicrophoneAccess.h"
#include "Fakes/FakeNetworkReachability.h"
#include "Fakes/FakePrivacySettingsOpener.h"
#include "Fakes/FakeRealtimeTranscriber.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/FakeSpeechSessionLeaseManager.h"
#include "Fakes/FakeSystemAudioController.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeTextProcessingClient.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FakeVocabularyStore.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace Quillo {

// An AppModel and its dictation road over behaving fakes, wired as the object graph wires them:
// both permissions granted, one USB microphone that is also the system default, the preferences
// in memory and time on a manual clock. A test changes the fakes before makeModel() to start from
// another situation.
class AppModelFixture : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        accessibility.granted = true;
        microphone.current = MicrophoneAuthorization::authorized;
        inputDevices->systemDevices
            = {{7, QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")}};
        inputDevices->systemDefaultDeviceID = 7;
    }

    // The keyring item's service of the models made.
    inline static const QString keychainService = QStringLiteral("app.quillo.mac.auth.tests");

    // The error of a keyring that is locked.
    inline static const KeychainStoreError lockedKeyring
        = KeychainStoreError::unexpectedStatus(-25308);

    // Lets tasks that were just started reach their next suspension.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Lets a suite replace or wrap services before the model is made.
    virtual void adjustServices(AppModel::Services &) { }

    std::unique_ptr<AppModel> makeModel()
    {
        AppModel::Services services;
        services.permissionAccess.accessibility = [this] { return accessibility.isGranted(); };
        services.permissionAccess.microphone
            = [this] { return microphonePermission(microphone.authorization()); };
        services.permissionAccess.requestMicrophone = [this] { return microphone.requestAccess(); };
        services.permissionAccess.accessibilityAnswered
            = [this] { return accessibility.firstAnswer(); };
        services.permissionAccess.readAccessibilityAgain = [this] { accessibility.readAgain(); };
        services.privacySettings = privacySettings;
        services.accountClient = accountClient;
        services.feedbackClient = feedbackClient;
        services.browserAuthentication = std::make_shared<BrowserAuthenticationPresenter>(browser);
        services.networkReachability = network;
        services.asyncKeychain
            = std::make_shared<AsyncTokenStore>(keychain, preferences, keychainService);
        asyncKeychain = services.asyncKeychain;
        services.historyStore = historyStore;
        services.vocabularyStore = vocabularyStore;
        services.speechLeaseManager = leaseManager;
        services.inputDevices = inputDevices;
        services.audioCapture = capture;
        services.hotKeyMonitor = hotKeys;
        services.preferencesStore = std::make_shared<DictationPreferencesStore>(preferences);
        services.clock = &clock;
        services.askSession = askSession;
        adjustServices(services);
        dictation = std::make_shared<DictationController>(
            DictationController::Services {
                .recording
                = {clients.factory(), archiveFactory ? archiveFactory : archives.factory(),
                    services.audioCapture, cuePlayer, systemAudio, services.clock},
                .sessions = sessions,
                .inputDevices = services.inputDevices,
                .permissionAccess = services.permissionAccess,
                .keychain = services.asyncKeychain,
                .speechLeaseManager = services.speechLeaseManager,
                .textInsertion = inserter,
                .history = historyStore,
                .vocabulary = vocabularyStore,
                .textProcessing = textClient,
                .askSession = services.askSession,
                .askSelection = askSelection,
            },
            services.preferencesStore->loadPressAndHoldEnabled(), askAnythingEnabled);
        services.dictation = dictation;
        dictation->followHotKeys(*services.hotKeyMonitor);
        auto model = std::make_unique<AppModel>(std::move(services));
        QObject::connect(model.get(), &AppModel::voiceBarVisibilityRequested, model.get(),
            [this](bool visible) { voiceBar.push_back(visible); });
        // The stored token is read off the main thread: until it comes back the account is
        // being checked.
        if (readsStoredAccount)
            EXPECT_TRUE(processEventsUntil([&] {
                return model->accountSession().status() != QuilloAccountStatus::restoring;
            }));
        return model;
    }

    // The keyring store of the model made last, while that model lives.
    std::weak_ptr<AsyncTokenStore> asyncKeychain;
    // Ends the keyring store of the model made last, once the test has let go of that model: the
    // calls it queued end, and it learns how, before the test sets the keyring for the next one.
    void endKeyringStore()
    {
        dictation.reset();
        EXPECT_TRUE(asyncKeychain.expired());
    }

    // Whether makeModel() waits for the account's construction read to come back.
    bool readsStoredAccount = true;

    // Ask ships switched off; a suite switches it on for the models it makes after.
    bool askAnythingEnabled = false;
    ManualClock clock;
    InMemoryPreferenceDatabase preferences;
    FakeAccessibilityPermission accessibility;
    FakeMicrophoneAccess microphone;
    std::shared_ptr<FakePrivacySettingsOpener> privacySettings
        = std::make_shared<FakePrivacySettingsOpener>();
    std::shared_ptr<FakeAuthTokenStore> keychain = std::make_shared<FakeAuthTokenStore>();
    std::shared_ptr<FakeAccountClient> accountClient = std::make_shared<FakeAccountClient>();
    std::shared_ptr<FakeFeedbackClient> feedbackClient = std::make_shared<FakeFeedbackClient>();
    // The desktop that opens the sign-in website.
    FakeURLOpener browser;
    std::shared_ptr<FakeNetworkReachability> network = std::make_shared<FakeNetworkReachability>();
    std::shared_ptr<FakeHistoryStore> historyStore = std::make_shared<FakeHistoryStore>();
    std::shared_ptr<FakeVocabularyStore> vocabularyStore = std::make_shared<FakeVocabularyStore>();
    std::shared_ptr<FakeSpeechSessionLeaseManager> leaseManager
        = std::make_shared<FakeSpeechSessionLeaseManager>();
    std::shared_ptr<FakeAudioInputDeviceManager> inputDevices
        = std::make_shared<FakeAudioInputDeviceManager>();
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<FakeAudioCuePlayer> cuePlayer = std::make_shared<FakeAudioCuePlayer>();
    std::shared_ptr<FakeSystemAudioController> systemAudio
        = std::make_shared<FakeSystemAudioController>();
    std::shared_ptr<DictationSessionCoordinator> sessions
        = std::make_shared<DictationSessionCoordinator>();
    std::shared_ptr<FakeHotKeyMonitor> hotKeys = std::make_shared<FakeHotKeyMonitor>();
    std::shared_ptr<FakeTextProcessingClient> textClient
        = std::make_shared<FakeTextProcessingClient>();
    std::shared_ptr<FakeTextInserter> inserter = std::make_shared<FakeTextInserter>();
    FakeRealtimeClientFactory clients;
    std::shared_ptr<FakeAskGenerator> askGenerator = std::make_shared<FakeAskGenerator>();
    std::shared_ptr<AskSession> askSession = std::make_shared<AskSession>(askGenerator);
    std::shared_ptr<FakeAskSelectionCapture> askSelection
        = std::make_shared<FakeAskSelectionCapture>();
    FakeRecordingArchiveFactory archives;
    // Set before makeModel(): the model records into these archives in place of `archives`.
    RecordingArchiveFactory archiveFactory;
    std::vector<bool> voiceBar;
    // The road of the model made last.
    std::shared_ptr<DictationController> dictation;

    // States the dictation road reaches on its own, set through the road's public interface.
    void setPhase(DictationPhase phase) const { dictation->state().setPhase(std::move(phase)); }
    void presentAskConsent() const { dictation->state().setAskConsentPresented(true); }
    // A recording start-up with the model's cue and system-audio choices; provisional without a
    // session.
    std::shared_ptr<RecordingStartupContext> prepareRecordingStartup(
        const AppModel &model, std::optional<QUuid> sessionID = {}) const
    {
        return dictation->recording().prepare(sessionID,
            {model.preferences().audioCuesEnabled, model.preferences().systemAudioBehavior});
    }
    const std::shared_ptr<RecordingStartupContext> &recordingStartup() const
    {
        return dictation->recording().startup();
    }
    // The account `name` signed in with `token`.
    static QuilloAccountSession accountSession(const QString &token, const QString &name)
    {
        return {.token = token,
            .userID = QStringLiteral("abcdefghij12345"),
            .email = name.toLower() + QStringLiteral("@example.com"),
            .verified = true,
            .name = name,
            .initials = name.left(1)};
    }
    // Starts `model` and waits until its launch restore asks the server about the stored token.
    void startRestoring(AppModel &model)
    {
        model.start();
        EXPECT_TRUE(processEventsUntil([this] { return accountClient->refreshReply.isWaiting(); }));
    }
    // Starts `model` and lets its launch restore end signed in as Ada. A test that starts a
    // session after the model waits for this: the account counts as signed in at launch only
    // until the restore's keyring read comes back from its worker thread, and from then on until
    // the server answers it does not.
    void startSignedIn(AppModel &model)
    {
        startRestoring(model);
        accountClient->refreshReply.resolve(
            accountSession(QStringLiteral("fresh-token"), QStringLiteral("Ada")));
        EXPECT_TRUE(processEventsUntil(
            [&] { return model.accountSession().status() == QuilloAccountStatus::signedIn; }));
    }

    // Starts `model` without a stored token and waits until its launch restore has read the
    // keyring and found none: the read comes back from the keyring's worker thread, which a model
    // destroyed before then would leave behind.
    void startSignedOut(AppModel &model)
    {
        const std::size_t handedIn = historyStore->sessions.size();
        model.start();
        EXPECT_TRUE(processEventsUntil([&] { return historyStore->sessions.size() > handedIn; }));
        EXPECT_EQ(model.accountSession().status(), QuilloAccountStatus::signedOut);
    }

    // Signs `model` in again as `name` with `token`, as a sign-in does: the token saved through
    // the model's keyring store, behind the store's earlier calls, then the session applied.
    void signInAgain(AppModel &model, const QString &token, const QString &name)
    {
        EXPECT_EQ(runTask(asyncKeychain.lock()->saveAuthToken(token)), std::nullopt);
        model.applyAccountSession(
            accountSession(token, name), QuilloAccountStatus::signedIn, false);
    }

    // A speech key the fake lease manager hands out.
    static SpeechSessionLease lease()
    {
        return {QStringLiteral("speech-key"), QDateTime::currentDateTimeUtc().addSecs(3600),
            SpeechSessionLease::requiredMaxSessionDurationSeconds};
    }

    // Starts a real session for `action` through the model and takes it to `phase`: connecting
    // (waiting for its speech key), listening, or finishing (waiting for the final transcript,
    // after one second of recording). The account must be signed in. Returns the session's id.
    QUuid driveSession(AppModel &model, DictationPhase::Kind phase,
        ShortcutAction action = ShortcutAction::dictation)
    {
        if (phase != DictationPhase::Kind::connecting)
            leaseManager->scriptedLeases.push_back(lease());
        model.startDictation(action);
        const DictationState &state = model.dictationState();
        const bool reached = processEventsUntil([&] {
            return state.phase().kind() == std::min(phase, DictationPhase::Kind::listening);
        });
        EXPECT_TRUE(reached);
        if (phase == DictationPhase::Kind::finishing) {
            clock.advance(std::chrono::seconds(1));
            model.finishDictation();
            EXPECT_TRUE(processEventsUntil([&] { return state.phase().kind() == phase; }));
        }
        processPendingEvents();
        return sessions->snapshot() ? sessions->snapshot()->id : QUuid();
    }

    // A press of the dictation shortcut that is still held.
    void holdPress() const { dictation->handleShortcutPressed(ShortcutAction::dictation, 12.5); }
    bool isPressHeld() const
    {
        return dictation->shortcutGesture().pressStartedAt.has_value()
            || dictation->finishesWhenListening();
    }
};

} // namespace Quillo
