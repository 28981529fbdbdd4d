#pragma once

#include "MainWindow/Navigation/MainSection.h"
#include "Panels/StatusItem.h"
#include "Platform/URLOpening.h"
#include "Settings/SettingsDestination.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace Quillo {

class AppModel;
class AskResultWindowController;
class AskSession;
class AtspiAccessibilityPermission;
class AudioInputDeviceManaging;
class ContactsProviding;
class DictationController;
class ApplicationShell;
struct LaunchRequest;
class HistoryStore;
class KeyEventTranslating;
class MainNavigationModel;
class MainWindow;
class PanelDesktop;
class Pasteboard;
class PersonalVocabularyStore;
class PreferenceDatabase;
class PrivacySettingsOpening;
class SecretStoring;
class FeedbackPresentation;
class SettingsSupportCoordinator;
class SocketSendBuffers;
class TranscriptResultWindowController;
class VoiceBarWindowController;
class Workspace;

// Builds every long-lived object of the application once, in a fixed order, and hands them to
// the model. Building opens no connection and shows nothing; the launch starts the model.
class AppDelegate final
{
public:
    // `preferences`: the ones the entry point already read the interface language from.
    // `browser` opens web pages (the sign-in website); the desktop's default browser without one.
    explicit AppDelegate(std::unique_ptr<PreferenceDatabase> preferences,
        std::unique_ptr<URLOpening> browser = nullptr);
    ~AppDelegate();

    AppModel &model() const { return *m_model; }
    // The dictation road, which the shortcuts drive and the model guards.
    DictationController &dictation() const { return *m_dictation; }
    HistoryStore &historyStore() const { return *m_historyStore; }
    PersonalVocabularyStore &vocabularyStore() const { return *m_vocabularyStore; }
    MainNavigationModel &navigation() const { return *m_navigation; }

    // Brings the main window forward, at `section` when given; made on first use and kept. Only
    // after the launch: the window carries its main menu.
    void showMainWindow(std::optional<MainSection> section = std::nullopt);

    // Shows the settings window at `destination`, or as it was left without one. Only after the
    // launch: the window shares the main menu's chords.
    void showSettings(std::optional<SettingsDestination> destination);
    // The owner of the settings, help and feedback windows, made on first use and kept.
    SettingsSupportCoordinator &settingsSupport();
    // The feedback form's draft, which the coordinator shows and quitting asks about; made on
    // first use and kept.
    FeedbackPresentation &feedbackDraft();

    // The voice bar and the copy panel, shown and hidden by the model. The launch makes them and
    // termination hides them; tests make them without a launch.
    void installPanels();
    void hidePanels();
    // Asks whether Ask may send the selection and the instruction to the server, and gives the
    // model the answer.
    void presentAskConsentAlert();
    VoiceBarWindowController *voiceBar() const { return m_voiceBar.get(); }
    TranscriptResultWindowController *transcriptResult() const { return m_transcriptResult.get(); }
    AskResultWindowController *askResult() const { return m_askResult.get(); }

    // Once the event loop is about to run: the status item, the model's start, the main window.
    // `statusItem`: the one shown before the object graph was built, as ApplicationShell::launch.
    void applicationDidFinishLaunching(std::unique_ptr<StatusItem> statusItem = nullptr);
    // Made by the launch.
    ApplicationShell &shell() const { return *m_shell; }

    // A later start of the program handed over its URLs, or asked to come forward.
    void handleLaunchRequest(const LaunchRequest &request);
    // The URLs the desktop opened with the program, in order: the first one that is a sign-in
    // callback ends the walk and brings the main window forward; the others are ignored.
    void openURLs(const QStringList &urls);

private:
    // The main window, made on first use and kept.
    MainWindow &makeMainWindow();

    // Platform objects the services borrow; they outlive the model.
    std::unique_ptr<PreferenceDatabase> userDefaults;
    // Shared with the keychain's stores, whose calls on their workers may outlive this delegate.
    std::shared_ptr<SecretStoring> secrets;
    std::unique_ptr<URLOpening> workspace;
    std::shared_ptr<AtspiAccessibilityPermission> accessibility;
    std::unique_ptr<KeyEventTranslating> keyTranslator;
    std::shared_ptr<PrivacySettingsOpening> privacySettings;
    std::shared_ptr<ContactsProviding> addressBook;
    // The applications of the desktop: the one in front, and the one the focus goes back to.
    std::shared_ptr<Workspace> desktopApplications;
    // Used by every backend client's connections for the process's lifetime.
    std::unique_ptr<SocketSendBuffers> sendBuffers;

    std::unique_ptr<MainNavigationModel> m_navigation;
    std::shared_ptr<HistoryStore> m_historyStore;
    // Outlives the model, which works through it.
    std::shared_ptr<DictationController> m_dictation;
    // The microphones the model chooses from and the status menu and the settings list.
    std::shared_ptr<AudioInputDeviceManaging> inputDevices;
    std::unique_ptr<AppModel> m_model;
    std::shared_ptr<PersonalVocabularyStore> m_vocabularyStore;

    // The floating panels, made at launch; they go before the model, which they observe.
    std::unique_ptr<PanelDesktop> panelDesktop;
    std::unique_ptr<VoiceBarWindowController> m_voiceBar;
    std::unique_ptr<TranscriptResultWindowController> m_transcriptResult;
    std::shared_ptr<Pasteboard> clipboard;
    std::unique_ptr<AskResultWindowController> m_askResult;
    // Outlives the shell and the coordinator, which ask it.
    std::unique_ptr<FeedbackPresentation> m_feedback;
    std::unique_ptr<ApplicationShell> m_shell;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<SettingsSupportCoordinator> m_settingsSupport;
};

} // namespace Quillo
