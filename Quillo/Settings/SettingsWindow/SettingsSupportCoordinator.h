#pragma once

#include "Settings/SettingsDestination.h"
#include "Settings/SettingsPresentation.h"
#include "Settings/SettingsWindow/SettingsPanes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Quillo {

class AccessibilityPermission;
class AppModel;
class AudioInputDeviceManaging;
class Clock;
class FeedbackDraft;
class KeyEventTranslating;
class HistoryStore;
class PreferenceDatabase;
class PrivacySettingsOpening;
class UtilityWindowController;

// Owns the settings, help and feedback windows and is the one way the program opens them: the
// settings at a destination, help, and the feedback form for a signed-in user only. It keeps the
// form's sender in step with the account, asks before an unsent draft is lost, hides the windows
// before a dictation started from the status menu and at sign-out (they come back where they
// were), and closes them at termination. The settings window does not close while the account is
// being deleted, and closing it cancels an account deletion that has not reached the server.
// Main thread.
class SettingsSupportCoordinator final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        AccessibilityPermission &accessibility;
        PrivacySettingsOpening &privacySettings;
        // What the shortcut recorders read the keys pressed with.
        KeyEventTranslating &keys;
        // The history whose retention the account pane shows.
        HistoryStore &history;
        // Where the settings window's frame is kept.
        PreferenceDatabase &preferences;
        // The account deletion sheet's timeline.
        Clock &clock;
        // The microphones the audio pane lists.
        AudioInputDeviceManaging &inputDevices;
    };
    // The feedback form: its draft (none while there is no form) and its view.
    struct FeedbackForm
    {
        FeedbackDraft *draft = nullptr;
        std::function<QWidget *()> makeView;
    };

    SettingsSupportCoordinator(
        AppModel &model, Services services, FeedbackForm feedback, QObject *parent = nullptr);
    ~SettingsSupportCoordinator() override;

    static constexpr QStringView settingsFrameName = u"QuilloSettingsWindow";

    SettingsPresentation &settings() { return m_settings; }
    UtilityWindowController &settingsWindow();
    UtilityWindowController &helpWindow();
    UtilityWindowController &feedbackWindow();

    void showSettings(std::optional<SettingsDestination> destination);
    void showHelp();
    void showFeedback();
    // Hides the three windows and forgets the feedback form's sender and draft.
    void resetForSignOut();
    // Hides the three windows, keeping them as they are.
    void hideAll();
    // Closes the three windows and resets what they showed; for termination.
    void close();

private:
    void accountDidChange();
    // Never while the draft is sent; asks first when it would be lost.
    bool mayCloseFeedback() const;

    AppModel &model;
    Services services;
    FeedbackForm feedback;
    SettingsPresentation m_settings;
    SettingsPanes panes;
    std::unique_ptr<UtilityWindowController> m_settingsWindow;
    std::unique_ptr<UtilityWindowController> m_helpWindow;
    std::unique_ptr<UtilityWindowController> m_feedbackWindow;
};

} // namespace Quillo
