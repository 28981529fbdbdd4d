/*
 * Builds the program's long-lived objects and hands them to the one AppModel. The constructor
 * first makes the three platform objects the delegate keeps, then the services that work on top of
 * them, and finally the model, which takes the whole set by move. The platform objects are passed
 * to their services dereferenced, so their ownership stays with the delegate.
 */
#include "App/AppDelegate.h"

#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "App/LaunchEnvironment.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/KeychainStore.h"
#include "Backend/PocketBaseAccountClient.h"
#include "Backend/QuilloBackendFeedbackClient.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "History/HistoryStore.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/DesktopServicesURLOpener.h"
#include "Platform/Linux/DesktopSettingsLauncher.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Vocabulary/PersonalVocabularyStore.h"

namespace Quillo {

AppDelegate::AppDelegate()
    : userDefaults(std::make_unique<JsonPreferenceFile>())
    , secrets(std::make_unique<SecretServiceStore>())
    , workspace(std::make_unique<DesktopServicesURLOpener>())
{
    // Each object reads the runtime configuration afresh, as it would on its own.
    const auto configuration = [] { return QuilloBackendRuntimeConfiguration::current(); };

    // Held in a member as well as in the services, so that the delegate and the model share one
    // history store.
    m_historyStore = std::make_shared<HistoryStore>();

    AppModel::Services services;
    services.preferencesStore = std::make_shared<DictationPreferencesStore>(*userDefaults);
    services.keychain = std::make_shared<KeychainStore>(*secrets, configuration());
    services.accountClient
        = std::make_shared<PocketBaseAccountClient>(configuration(), CloudSessionConfiguration {});
    services.feedbackClient = std::make_shared<QuilloBackendFeedbackClient>(
        configuration().baseURL, CloudSessionConfiguration {});
    services.browserAuthentication = std::make_shared<BrowserAuthenticationPresenter>(*workspace);
    services.historyStore = m_historyStore;
    services.vocabularyStore = std::make_shared<PersonalVocabularyStore>();
    services.sessions = std::make_shared<DictationSessionCoordinator>();
    services.permissionAccess
        = DictationPermissionAccess::probing(std::make_shared<AtspiAccessibilityPermission>(),
            std::make_shared<PulseAudioMicrophoneAccess>());
    services.privacySettings = std::make_shared<DesktopSettingsLauncher>();
    // Made last, because the model's constructor already uses its services: it loads the
    // preferences and probes the permissions.
    m_model = std::make_unique<AppModel>(std::move(services));
}

// Defined where the headers above make the owned types complete, as deleting them through
// unique_ptr requires.
AppDelegate::~AppDelegate() = default;

} // namespace Quillo
