#pragma once

#include <memory>

namespace Quillo {

class AppModel;
class HistoryStore;
class PanelDesktop;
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

    // At launch: makes the voice bar and the copy panel, and lets the model show and hide them.
    void installPanels();
    // At termination.
    void hidePanels();
    VoiceBarWindowController *voiceBar() const { return m_voiceBar.get(); }
    TranscriptResultWindowController *transcriptResult() const { return m_transcriptResult.get(); }

private:
    // Platform objects the services borrow; they outlive the model.
    std::unique_ptr<PreferenceDatabase> userDefaults;
    std::unique_ptr<SecretStoring> secrets;
    std::unique_ptr<URLOpening> workspace;

    std::shared_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<AppModel> m_model;

    // The floating panels, made at launch; they go before the model, which they observe.
    std::unique_ptr<PanelDesktop> panelDesktop;
    std::unique_ptr<VoiceBarWindowController> m_voiceBar;
    std::unique_ptr<TranscriptResultWindowController> m_transcriptResult;
};

} // namespace Quillo
