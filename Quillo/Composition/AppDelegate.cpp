#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "App/LaunchEnvironment.h"
#include "Audio/AudioCaptureService.h"
#include "Audio/AudioCuePlayer.h"
#include "Audio/AudioInputDeviceManager.h"
#include "Audio/QuilloBackendSpeechAuthorizer.h"
#include "Audio/RecordingArchive.h"
#include "Audio/SonioxRealtimeClient.h"
#include "Audio/SpeechSessionLeaseManager.h"
#include "Audio/SystemAudioMuteController.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/KeychainStore.h"
#include "Backend/PocketBaseAccountClient.h"
#include "Backend/QuilloBackendFeedbackClient.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Backend/QuilloBackendTextProcessingClient.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/HotKeyMonitor.h"
#include "History/CloudHistoryOutbox.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "History/HistoryStore.h"
#include "History/PocketBaseHistoryClient.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/DesktopServicesURLOpener.h"
#include "Platform/Linux/DesktopSettingsLauncher.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/HostnamedComputerName.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioMicrophoneStream.h"
#include "Platform/Linux/PulseAudioSinkControl.h"
#include "Platform/Linux/PulseAudioSoundClipLoader.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"
#include "Platform/Linux/QClipboardPasteboard.h"
#include "Platform/Linux/QMediaPlayerStreamPlayer.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Linux/XInputKeyboardTap.h"
#include "Platform/Linux/XTestKeyEventPoster.h"
#include "TextProcessing/TextInsertionService.h"
#include "Vocabulary/PersonalVocabularyStore.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace Quillo {

AppDelegate::AppDelegate(std::unique_ptr<PreferenceDatabase> preferences)
    : userDefaults(std::move(preferences))
    , secrets(std::make_unique<SecretServiceStore>())
    , workspace(std::make_unique<DesktopServicesURLOpener>())
{
    // Each object reads the runtime configuration afresh, as it would on its own.
    const auto configuration = [] { return QuilloBackendRuntimeConfiguration::current(); };
    // One TLS trust for every connection of the program: the backend's clients and the speech
    // service's socket.
    const CloudSessionConfiguration session = CloudSessionConfiguration::current();

    const QuilloBackendRuntimeConfiguration backend = configuration();
    m_historyStore = std::make_shared<HistoryStore>(HistoryStore::Options {},
        HistoryStore::Collaborators {
            .cloudClient = std::make_shared<PocketBaseHistoryClient>(backend.baseURL, session),
            .outbox = std::make_shared<CloudHistoryOutbox>(),
            .identityStore = std::make_shared<HistoryInstallationIdentityStore>(
                *secrets, backend.authKeychainService + u".history-installation"_s),
            .environment = backend.environment,
            .computerName = std::make_shared<HostnamedComputerName>(),
            .makePlayer = [] { return std::make_unique<QMediaPlayerStreamPlayer>(); },
        });

    AppModel::Services services;
    services.preferencesStore = std::make_shared<DictationPreferencesStore>(*userDefaults);
    services.keychain = std::make_shared<KeychainStore>(*secrets, configuration());
    services.accountClient = std::make_shared<PocketBaseAccountClient>(configuration(), session);
    services.feedbackClient
        = std::make_shared<QuilloBackendFeedbackClient>(configuration().baseURL, session);
    services.browserAuthentication = std::make_shared<BrowserAuthenticationPresenter>(*workspace);
    services.historyStore = m_historyStore;
    services.dictationHistory = m_historyStore;
    const auto vocabulary = std::make_shared<PersonalVocabularyStore>();
    services.vocabularyStore = vocabulary;
    services.dictationVocabulary = vocabulary;
    services.textProcessingClient
        = std::make_shared<QuilloBackendTextProcessingClient>(configuration().baseURL, session);
    services.speechLeaseManager = std::make_shared<SpeechSessionLeaseManager>(
        std::make_shared<QuilloBackendSpeechAuthorizer>(configuration().baseURL, session));
    services.sessions = std::make_shared<DictationSessionCoordinator>();
    const auto accessibility = std::make_shared<AtspiAccessibilityPermission>();
    services.permissionAccess = DictationPermissionAccess::probing(
        accessibility, std::make_shared<PulseAudioMicrophoneAccess>());
    services.privacySettings = std::make_shared<DesktopSettingsLauncher>();
    services.textInsertion = std::make_shared<TextInsertionService>(TextInsertionService::Desktop {
        .accessibility = accessibility,
        .workspace = std::make_shared<EwmhWorkspace>(),
        .focus = std::make_shared<AtspiFocusTracker>(),
        .pasteboard = std::make_shared<QClipboardPasteboard>(),
        .keyEvents = std::make_shared<XTestKeyEventPoster>(),
        .ownProcessId = QCoreApplication::applicationPid(),
    });
    services.inputDevices = std::make_shared<AudioInputDeviceManager>(
        *userDefaults, std::make_shared<PulseAudioSourceDirectory>());
    services.audioCapture
        = std::make_shared<AudioCaptureService>(std::make_unique<PulseAudioMicrophoneStream>());
    // Made now, so that its sound server connection is ready by the first cue.
    services.audioCuePlayer
        = std::make_shared<AudioCuePlayer>(std::make_shared<PulseAudioSoundClipLoader>());
    services.systemAudioMuteController
        = std::make_shared<SystemAudioMuteController>(std::make_shared<PulseAudioSinkControl>());
    services.makeRecordingArchive = makeRecordingArchiveFactory();
    services.makeRealtimeClient
        = SonioxRealtimeClient::factory(SonioxRealtimeClient::currentEndpoint(), session);

    // The permission check runs for every key event on the monitor's thread: it answers from
    // state the accessibility bus keeps current.
    const auto hotKeyMonitor
        = std::make_shared<HotKeyMonitor>([] { return std::make_unique<XInputKeyboardTap>(); },
            [] { return hotKeyMonitoringAllowed(QProcessEnvironment::systemEnvironment()); },
            [accessibility] { return accessibility->isGranted(); }, AppModel::askAnythingEnabled);
    hotKeyMonitor->updateShortcuts(services.preferencesStore->loadActionShortcuts());
    services.hotKeyMonitor = hotKeyMonitor;
    m_model = std::make_unique<AppModel>(std::move(services));
}

AppDelegate::~AppDelegate() = default;

} // namespace Quillo
