#pragma once

#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "Audio/AudioCaptureService.h"
#include "Audio/AudioInputDeviceManager.h"
#include "Audio/Speech/QuilloBackendSpeechAuthorizer.h"
#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Audio/Speech/SpeechSessionLeaseManager.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/KeychainStore.h"
#include "Backend/PocketBaseAccountClient.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Backend/QuilloBackendTextProcessingClient.h"
#include "Composition/DictationRoadWiring.h"
#include "Dictation/HotKeys/HotKeyMonitor.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioMicrophoneStream.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"
#include "Platform/Linux/QtNetworkReachability.h"
#include "Platform/Linux/XInputKeyboardTap.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/PocketBasePersonalVocabularyClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeHistoryStore.h"
#include "Fakes/FakePrivacySettingsOpener.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/ManualClock.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>

namespace Quillo {

// The dictation road's object graph as the application builds it, over the session's desktop
// (X11 shortcuts, PulseAudio capture, cue and sink, the accessibility bus) and the local
// development backend and speech-service emulator, with one account signed in there and its
// token in an in-memory keychain. The vocabulary store works against that backend with its cache
// in a temporary folder. Text goes to a fake insertion service; history and the recording archive
// are in memory; the model's own timers run on a manual clock.
//
// The emulator "recognises" `words`, one per half second of audio it receives and the rest when
// asked to finalize, whatever was said.
class LocalDictationRoad
{
public:
    // With `serviceThread` (running its event loop), the backend and the speech service live and
    // work there, off this thread; their recorded requests are then not for this thread to read.
    explicit LocalDictationRoad(QThread *serviceThread = nullptr) : serviceThread(serviceThread)
    {
        onServiceThread([this] {
            m_backend = std::make_unique<DevelopmentBackend>();
            m_speechService = std::make_unique<SpeechServiceEmulator>();
            m_speechService->script.spokenWords = words;
            QObject::connect(DevelopmentSpeechKeys::of(*m_backend),
                &DevelopmentSpeechKeys::keyIssued, m_speechService.get(),
                &SpeechServiceEmulator::acceptKey);
            token
                = DevelopmentAccounts::of(*m_backend)->signIn(email, QStringLiteral("Road Tester"));
        });
        runtime = {m_backend->baseURL(), QUrl(m_backend->baseURL()), QStringLiteral("test"),
            QStringLiteral("app.quillo.mac.auth.test")};
        keychain = std::make_shared<KeychainStore>(secrets, runtime);
        (void)keychain->saveAuthToken(token);
        vocabulary = std::make_shared<PersonalVocabularyStore>(
            std::make_shared<PocketBasePersonalVocabularyClient>(
                m_backend->baseURL(), m_backend->sessionConfiguration()),
            PersonalVocabularyCache(vocabularyCacheFolder.path()), runtime.environment);
    }

    ~LocalDictationRoad()
    {
        onServiceThread([this] {
            m_speechService.reset();
            m_backend.reset();
        });
    }

    LocalDictationRoad(const LocalDictationRoad &) = delete;
    LocalDictationRoad &operator=(const LocalDictationRoad &) = delete;

    // The model's services as the application's object graph makes them, without the dictation
    // road; a caller may wrap some before making the road and the model. The shortcuts are
    // those of a program without Ask.
    AppModel::Services services()
    {
        AppModel::Services services;
        services.preferencesStore = std::make_shared<DictationPreferencesStore>(preferences);
        services.asyncKeychain
            = std::make_shared<AsyncTokenStore>(keychain, preferences, keychain->authService);
        services.accountClient
            = std::make_shared<PocketBaseAccountClient>(runtime, m_backend->sessionConfiguration());
        services.networkReachability = std::make_shared<QtNetworkReachability>();
        services.historyStore = history;
        services.vocabularyStore = vocabulary;
        services.speechLeaseManager = std::make_shared<SpeechSessionLeaseManager>(
            std::make_shared<QuilloBackendSpeechAuthorizer>(
                m_backend->baseURL(), m_backend->sessionConfiguration()));
        const auto accessibility = std::make_shared<AtspiAccessibilityPermission>();
        services.permissionAccess = DictationPermissionAccess::probing(
            accessibility, std::make_shared<PulseAudioMicrophoneAccess>(soundServer));
        services.privacySettings = privacySettings;
        services.inputDevices = std::make_shared<AudioInputDeviceManager>(
            preferences, std::make_shared<PulseAudioSourceDirectory>(soundServer));
        services.audioCapture = std::make_shared<AudioCaptureService>(
            std::make_unique<PulseAudioMicrophoneStream>(soundServer));
        const auto hotKeyMonitor
            = std::make_shared<HotKeyMonitor>([] { return std::make_unique<XInputKeyboardTap>(); },
                [] { return true; }, [accessibility] { return accessibility->isGranted(); }, false);
        hotKeyMonitor->updateShortcuts(services.preferencesStore->loadActionShortcuts(false));
        services.hotKeyMonitor = hotKeyMonitor;
        services.clock = &clock;
        return services;
    }

    // The dictation road's services as the object graph makes them, sharing with the model's
    // `services` what both work through; a caller may wrap some before making the road with
    // `addDictationRoad`.
    DictationController::Services dictationServices(const AppModel::Services &services)
    {
        return dictationRoadServices(services,
            {
                .makeRealtimeClient = SonioxRealtimeClient::factory(m_speechService->url(),
                    CloudSessionConfiguration {SpeechServiceEmulator::clientConfiguration()}),
                .makeRecordingArchive = archives.factory(),
                .soundServer = soundServer,
                .textInsertion = inserter,
                .history = history,
                .vocabulary = vocabulary,
                .textProcessing = std::make_shared<QuilloBackendTextProcessingClient>(
                    m_backend->baseURL(), m_backend->sessionConfiguration()),
                .askSelection = nullptr,
            });
    }

    // Runs the model's permission poll on the manual clock until the accessibility bus and the
    // sound server have answered and the account's session was restored from the backend;
    // whether that happened.
    bool waitUntilReady(const AppModel &model)
    {
        return processEventsUntil([&] {
            if (model.permissions().accessibilityGranted
                && model.permissions().microphone == MicrophonePermission::granted
                && model.accountSession().status() == QuilloAccountStatus::signedIn
                && model.accountSession().email() == email)
                return true;
            clock.advance(std::chrono::milliseconds(500));
            return false;
        });
    }

    DevelopmentBackend &backend() const { return *m_backend; }
    SpeechServiceEmulator &speechService() const { return *m_speechService; }

    inline static const QStringList words {QStringLiteral("hello"), QStringLiteral("from"),
        QStringLiteral("the"), QStringLiteral("road.")};
    const QString email = QStringLiteral("road@example.com");

    InMemoryPreferenceDatabase preferences;
    ManualClock clock;
    std::shared_ptr<FakeTextInserter> inserter = std::make_shared<FakeTextInserter>();
    std::shared_ptr<FakeHistoryStore> history = std::make_shared<FakeHistoryStore>();
    QTemporaryDir vocabularyCacheFolder;
    std::shared_ptr<PersonalVocabularyStore> vocabulary;
    std::shared_ptr<FakePrivacySettingsOpener> privacySettings
        = std::make_shared<FakePrivacySettingsOpener>();
    FakeRecordingArchiveFactory archives;
    // One sound-server client for microphone, devices, outputs and cues.
    const std::shared_ptr<PulseAudioConnection> soundServer
        = std::make_shared<PulseAudioConnection>();

private:
    template<typename Work>
    void onServiceThread(Work work)
    {
        if (serviceThread)
            QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(serviceThread), work,
                Qt::BlockingQueuedConnection);
        else
            work();
    }

    QThread *const serviceThread;
    std::unique_ptr<DevelopmentBackend> m_backend;
    std::unique_ptr<SpeechServiceEmulator> m_speechService;
    QString token;
    QuilloBackendRuntimeConfiguration runtime;
    InMemorySecretStore secrets;
    std::shared_ptr<KeychainStore> keychain;
};

} // namespace Quillo
