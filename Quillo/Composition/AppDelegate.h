#pragma once

#include <QList>
#include <QUrl>

#include <memory>

namespace Quillo {

class AppModel;
class ApplicationShell;
struct LaunchRequest;
class HistoryStore;
class PanelDesktop;
class PersonalVocabularyStore;
class PreferenceDatabase;
class SecretStoring;
class TranscriptResultWindowController;
class URLOpening;
class VoiceBarWindowController;

// Builds every long-lived object of the application once, in a fixed order, and hands them to
// the model. Building opens no connection and shows nothing; the launch starts the model.
class AppDelegate final
{
public:
    // `preferences`: the ones the entry point already read the interface language from.
    explicit AppDelegate(std::unique_ptr<PreferenceDatabase> preferences);
    ~AppDelegate();

    AppModel &model() const { return *m_model; }
    HistoryStore &historyStore() const { return *m_historyStore; }

    // The voice bar and the copy panel, shown and hidden by the model. The launch makes them and
    // termination hides them; tests make them without a launch.
    void installPanels();
    void hidePanels();
    VoiceBarWindowController *voiceBar() const { return m_voiceBar.get(); }
    TranscriptResultWindowController *transcriptResult() const { return m_transcriptResult.get(); }

    // Once the event loop is about to run: the status item, the model's start, the main window.
    void applicationDidFinishLaunching();
    // Made by the launch.
    ApplicationShell &shell() const { return *m_shell; }

    // A later start of the program handed over its URLs, or asked to come forward.
    void handleLaunchRequest(const LaunchRequest &request);
    // The URLs the desktop opened with the program, in order: the first one the sign-in takes
    // ends the walk; the others are ignored.
    void openURLs(const QList<QUrl> &urls);

private:
    // Platform objects the services borrow; they outlive the model.
    std::unique_ptr<PreferenceDatabase> userDefaults;
    std::unique_ptr<SecretStoring> secrets;
    std::unique_ptr<URLOpening> workspace;

    std::shared_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<AppModel> m_model;
    std::shared_ptr<PersonalVocabularyStore> m_vocabularyStore;

    // The floating panels, made at launch; they go before the model, which they observe.
    std::unique_ptr<PanelDesktop> panelDesktop;
    std::unique_ptr<VoiceBarWindowController> m_voiceBar;
    std::unique_ptr<TranscriptResultWindowController> m_transcriptResult;
    std::unique_ptr<ApplicationShell> m_shell;
};

} // namespace Quillo
