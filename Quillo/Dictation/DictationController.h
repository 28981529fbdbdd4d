#pragma once

#include "Audio/RealtimeTranscribing.h"
#include "Dictation/DictationShortcutGestureInterpreter.h"
#include "Dictation/DictationState.h"
#include "Dictation/RecordingPipeline.h"
#include "Dictation/StatusMenuState.h"
#include "Shortcuts/ShortcutAction.h"
#include "Support/DelayedAction.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AudioInputDeviceManaging;
class DictationSessionCoordinator;

// The road of one dictation, from a shortcut press or a status-menu click to the end of the
// session: the provisional recording, the start and stop tasks, cancel, failure and the return to
// idle. It writes the dictation state that the model publishes. Main thread only.
class DictationController final : public QObject
{
    Q_OBJECT

public:
    // What the road asks of the rest of the application. Every function is required.
    struct Environment
    {
        std::function<bool()> isSignedIn;
        // Accessibility and the microphone are both granted.
        std::function<bool()> permissionsGranted;
        // The shortcut recorder holds the keyboard.
        std::function<bool()> isRecordingShortcut;
        // The start cue and system-audio behaviour the user chose.
        std::function<RecordingOptions()> recordingOptions;
        // Whether the user's choices may change now; the status menu offers a start only then.
        std::function<bool()> canChangeSettings;
        // A start refused for want of an account.
        std::function<void()> requestSignIn;
        // The voice bar outlives an idle session only while it shows an audio-device notice.
        std::function<bool()> hasAudioDeviceNotice;
        std::function<void()> clearAudioDeviceNotice;
        std::function<void(bool visible)> setVoiceBarVisible;
    };

    DictationController(Environment environment, RecordingPipeline::Services recording,
        std::shared_ptr<DictationSessionCoordinator> sessions,
        std::shared_ptr<AudioInputDeviceManaging> inputDevices, bool pressAndHoldEnabled,
        QObject *parent = nullptr);
    ~DictationController() override;

    DictationState &state() { return m_state; }
    const DictationState &state() const { return m_state; }
    // The recording of the running session, or the provisional one.
    RecordingPipeline &recording() { return pipeline; }
    const RecordingPipeline &recording() const { return pipeline; }

    // Routed shortcut events: any routed press toggles the running session, a release may finish
    // it (press-and-hold).
    void handleShortcutPressed(ShortcutAction action, double timestamp);
    void handleShortcutReleased(ShortcutAction action, double timestamp);
    // Starts the recording as soon as a shortcut may be going down, before it is known which,
    // when a dictation could start right now.
    void beginProvisionalRecording();
    // Ends a recording start-up that no session has claimed yet; a claimed one is left to its
    // session.
    void cancelProvisionalRecording();

    // Commands of the shortcuts, the status menu and the voice bar; they return at once and leave
    // the work to the start and stop tasks. `prepare` (status menu only) puts the program's own
    // windows away before the session starts.
    void start(ShortcutAction action, std::function<void()> prepare = {});
    void finish();
    // Ends the running session without a result; before any session, ends only a provisional
    // recording. A session whose result is being delivered is not cancelled.
    void cancel();
    // Ends the running session with a shown failure, back to idle after 2.8 s. `localizationKey`
    // (none for a composed message) lets a language change re-localize the shown failure.
    void fail(const QString &message, std::optional<QString> localizationKey = std::nullopt);
    // Ends a connecting or listening session with `message`; false when none runs.
    bool failRunningSession(const QString &message);
    // Both permissions are no longer granted: a provisional recording ends, and so does an Ask
    // session, which relies on this check.
    void handlePermissionsLost();
    // Shows the failure on screen in the interface language now in force.
    void relocalizeFailure();
    // Forgets the press being held, so that its release finishes nothing.
    void forgetHeldPress();
    // Cancels every task and stops everything; final.
    void terminate();

    // The start and stop chains of the running session; a new one replaces and cancels the old.
    // Tasks are told apart by their ids, never by the handles.
    void runStartTask(TaskHandle task);
    void runStopTask(TaskHandle task);
    bool hasRunningTasks() const;
    // The realtime client of the running session; closed when the session ends.
    void setSessionClient(std::shared_ptr<RealtimeTranscribing> client);

    // A session, a task or a recording start-up exists, or the phase is busy: the user's choices
    // and the account may not change.
    bool hasActivity() const;
    bool hasProvisionalRecordingStartup() const { return pipeline.hasProvisionalStartup(); }
    const DictationShortcutGestureInterpreter &shortcutGesture() const { return gesture; }
    bool finishesWhenListening() const { return finishWhenListening; }

    // The status menu's recording rows, computed afresh from the state.
    StatusMenuState statusMenuState() const;
    // Whether the recording rows may act at all.
    bool statusMenuActionsAllowed() const;
    // A click on a recording row; ignored unless a fresh statusMenuState() still offers it.
    void performStatusMenuAction(const StatusMenuAction &action, std::function<void()> prepare);

    // Ask by shortcut is not offered in this system.
    static constexpr bool askAnythingEnabled = false;

private:
    // The Ask shortcut while Ask is off, the shortcut recorder holding the keyboard, the Ask
    // consent alert being up.
    bool ignoresShortcutEvent(ShortcutAction action) const;
    // Stops the session's recording and forgets the held press.
    void stopSessionRecording();
    // Forgets the session and what the voice bar shows of it.
    void clearSession();
    // Returns everything to idle; leaves the start and stop tasks and the session client alone.
    void endSession();
    void closeSessionClient();
    // Shows the level only for the start-up of the current, listening session.
    void publishAudioLevel(const QUuid &startupID, double level);

    Environment environment;
    std::shared_ptr<DictationSessionCoordinator> sessions;
    std::shared_ptr<AudioInputDeviceManaging> inputDevices;
    DictationState m_state;
    // The return to idle after a shown result or failure.
    DelayedAction idleReset;
    RecordingPipeline pipeline;
    TaskHandle startTask;
    TaskHandle stopTask;
    std::shared_ptr<RealtimeTranscribing> client;
    DictationShortcutGestureInterpreter gesture;
    bool finishWhenListening = false;
    bool isTerminating = false;
    std::optional<QString> activeFailureLocalizationKey;
};

} // namespace Quillo
