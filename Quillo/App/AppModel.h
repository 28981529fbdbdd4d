#pragma once

#include "App/DictationPermissionAccess.h"
#include "App/DictationPreferencesStore.h"
#include "App/PendingAccountAuthentication.h"
#include "Ask/DictationSessionKind.h"
#include "Audio/AudioChunk.h"
#include "Audio/AudioInputRouteChange.h"
#include "Audio/RealtimeTranscribing.h"
#include "Audio/RecordingArchiving.h"
#include "Audio/SystemAudioBehavior.h"
#include "Backend/QuilloAccountError.h"
#include "Backend/QuilloAccountSession.h"
#include "Backend/QuilloAccountStatus.h"
#include "Backend/QuilloAuthenticationMethod.h"
#include "Dictation/DictationPhase.h"
#include "Dictation/DictationShortcutGestureInterpreter.h"
#include "Dictation/StatusMenuState.h"
#include "Dictation/TranscriptResultPresentation.h"
#include "Localization/InterfaceLanguage.h"
#include "Settings/SettingsDestination.h"
#include "Shortcuts/ActionShortcuts.h"
#include "Shortcuts/ShortcutAction.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"
#include "TextProcessing/DictationProcessingStep.h"
#include "TextProcessing/TextProcessingConfiguration.h"
#include "TextProcessing/TranslationTargetLanguage.h"
#include "TextProcessing/WritingStylePreferences.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AsyncTokenStore;
class AudioCuePlaying;
class AudioInputDeviceManaging;
class AuthTokenStoring;
class BrowserAuthenticationPresenting;
class DictationAudioCapturing;
class DictationSessionCoordinator;
class DictationSystemAudioControlling;
class FeedbackSubmitting;
class HistorySessionUpdating;
class HotKeyMonitoring;
class PrivacySettingsOpening;
class QuilloAccountAuthenticating;
class RecordingStartupContext;
class SpeechSessionLeaseManaging;
class VocabularySessionUpdating;

// The application's one central model: the state every window, panel and menu shows, and the
// services it owns for the whole process. Each published value has its own change signal,
// emitted only when the value really changes, so a poll that finds nothing new announces
// nothing. Lives on the main thread; every operation and every signal runs there.
class AppModel final : public QObject
{
    Q_OBJECT

public:
    // Everything the model works through, made by the object graph (fakes in tests). The model
    // keeps them for the process lifetime and never replaces them. Every service is required by
    // the object graph; a test may leave empty the ones the code it exercises does not reach.
    struct Services
    {
        DictationPermissionAccess permissionAccess;
        std::shared_ptr<PrivacySettingsOpening> privacySettings;
        std::shared_ptr<AuthTokenStoring> keychain;
        std::shared_ptr<QuilloAccountAuthenticating> accountClient;
        std::shared_ptr<FeedbackSubmitting> feedbackClient;
        std::shared_ptr<BrowserAuthenticationPresenting> browserAuthentication;
        std::shared_ptr<SpeechSessionLeaseManaging> speechLeaseManager;
        std::shared_ptr<AudioInputDeviceManaging> inputDevices;
        std::shared_ptr<DictationAudioCapturing> audioCapture;
        std::shared_ptr<AudioCuePlaying> audioCuePlayer;
        std::shared_ptr<DictationSystemAudioControlling> systemAudioMuteController;
        RealtimeClientFactory makeRealtimeClient;
        RecordingArchiveFactory makeRecordingArchive;
        std::shared_ptr<DictationSessionCoordinator> sessions;
        std::shared_ptr<HotKeyMonitoring> hotKeyMonitor;
        std::shared_ptr<DictationPreferencesStore> preferencesStore;
        std::shared_ptr<HistorySessionUpdating> historyStore;
        std::shared_ptr<VocabularySessionUpdating> vocabularyStore;
        // Every timer, sleep and duration of the model; the system uptime is its monotonic time.
        Clock *clock = &SystemClock::shared();
    };

    // Reads the preferences (applying the interface language to the localization layer), the
    // permission probes and the Keychain token. The token read is synchronous: with a keyring
    // behind it, it waits for that service.
    explicit AppModel(Services services, QObject *parent = nullptr);
    ~AppModel() override;

    // Called once after launch: installs the service callbacks, starts device monitoring,
    // refreshes the permissions, restores the account session and starts the permission poll.
    // Does nothing when it already ran or termination has begun.
    void start();
    // Cancels every task and stops everything the model holds; final. Nothing the model started
    // runs afterwards.
    void prepareForTermination();

    // Probes both permissions, publishes what changed and draws the consequences; after start,
    // also pre-warms the audio engine and turns the hot-key monitor on or off.
    void refreshPermissions();
    // The first setup step still missing, from the published values only.
    std::optional<SettingsDestination> firstMissingRequirement() const;
    // Asks for the microphone when undecided, opens the system settings when denied, then
    // refreshes.
    QCoro::Task<> requestMicrophoneAccess();

    // Shows `text` in the voice bar (bringing it up) for 4 s; replaces an earlier notice.
    void showAudioDeviceNotice(const QString &text);
    void clearAudioDeviceNotice();
    // Names the microphone of the listening session, once per launch for a chosen device and
    // again for the system default whenever the default device changes.
    void showMicrophoneSourceNotice();
    void clearMicrophoneSourceNotice();

    // Settings commands: the only way the user's choices change. Each is refused while
    // canChangeSettings() is false, reporting it by a message, an error or silence; a refused
    // command stores nothing.
    // False while anything of a dictation, an Ask answer or an account deletion is in flight.
    bool canChangeSettings() const;
    // None chooses the system default input.
    void selectMicrophone(const std::optional<QString> &deviceUID);
    void setSystemAudioBehavior(SystemAudioBehavior behavior);
    // Never refused for being busy; ignored while terminating.
    void setInterfaceLanguage(InterfaceLanguage language);
    void setRemoveTrailingPeriod(bool remove);
    void setTranslationTargetLanguage(TranslationTargetLanguage language);
    std::optional<WritingStyleError> selectWritingStyle(const QString &styleID);
    // `editing`: replaces the custom style with the same id; otherwise adds it.
    std::optional<WritingStyleError> saveWritingStyle(
        const CustomWritingStyle &style, bool editing);
    std::optional<WritingStyleError> deleteWritingStyle(const QString &styleID);
    // What a session started now for `action` would use; not guarded.
    TextProcessingConfiguration textProcessingConfiguration(ShortcutAction action) const;
    // Replaces the shortcut at `index`, or appends without one; whether the new set was stored.
    bool updateShortcut(
        const GlobalShortcut &shortcut, ShortcutAction action, std::optional<qsizetype> index);
    bool removeShortcut(ShortcutAction action, qsizetype index);
    void resetShortcuts();
    // While the recorder has the keyboard the global shortcuts are off. Starting is ignored
    // while settings may not change; stopping is always allowed.
    void setShortcutRecording(bool recording);

    // Account operations. One runs at a time: signing in or out is refused while
    // canChangeAccount() is false.
    // The one way the account changes: publishes the account texts and hands the session to
    // every dependent service. They receive a session only with `signedIn`; without a session
    // the texts are cleared, unless `keepAccountTexts` leaves them on screen.
    void applyAccountSession(const std::optional<QuilloAccountSession> &session,
        QuilloAccountStatus status, bool keepAccountTexts);
    // False while a dictation, a recording start-up, another account operation or an account
    // deletion is in flight, and once termination has begun.
    bool canChangeAccount() const;
    // Deletes the stored token, then signs out. When the keyring refuses, the account stays
    // signed in and the settings message says why. Silently refused while busy.
    void signOut();

    // Dictation commands of the shortcuts, the status menu and the voice bar; they return at
    // once and leave the work to the start and stop tasks. `prepare` (status menu only) puts
    // the program's own windows away before the session starts.
    void startDictation(ShortcutAction action, std::function<void()> prepare = {});
    void finishDictation();

    // The status menu's recording rows, computed afresh from the published state.
    StatusMenuState statusMenuState() const;
    // Whether the recording rows may act at all.
    bool statusMenuActionsAllowed() const;
    // A recording start-up exists that no session has claimed yet.
    bool hasProvisionalRecordingStartup() const;
    // A click on a recording row; ignored unless a fresh statusMenuState() still offers it.
    void performStatusMenuAction(const StatusMenuAction &action, std::function<void()> prepare);

    // Published state.
    const DictationPhase &phase() const { return m_phase; }
    const QString &transcript() const { return m_transcript; }
    double audioLevel() const { return m_audioLevel; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    MicrophonePermission microphonePermission() const { return m_microphonePermission; }
    QuilloAccountStatus accountStatus() const { return m_accountStatus; }
    const QString &accountName() const { return m_accountName; }
    const QString &accountEmail() const { return m_accountEmail; }
    const QString &accountInitials() const { return m_accountInitials; }
    bool accountAuthenticationPending() const { return m_accountAuthenticationPending; }
    std::optional<QuilloAuthenticationMethod> accountAuthenticationMethod() const
    {
        return m_accountAuthenticationMethod;
    }
    std::optional<QuilloAccountDeletionError> accountDeletionError() const
    {
        return m_accountDeletionError;
    }
    int accountDeletionInputResetRevision() const { return m_accountDeletionInputResetRevision; }
    const std::optional<QString> &settingsMessage() const { return m_settingsMessage; }
    bool settingsMessageIsSuccess() const { return m_settingsMessageIsSuccess; }
    const std::optional<QString> &audioDeviceNotice() const { return m_audioDeviceNotice; }
    const std::optional<QString> &microphoneSourceNotice() const
    {
        return m_microphoneSourceNotice;
    }
    const ActionShortcuts &shortcuts() const { return m_shortcuts; }
    // Fixed for the process.
    bool pressAndHoldEnabled() const { return m_pressAndHoldEnabled; }
    bool audioCuesEnabled() const { return m_audioCuesEnabled; }
    SystemAudioBehavior systemAudioBehavior() const { return m_systemAudioBehavior; }
    InterfaceLanguage interfaceLanguage() const { return m_interfaceLanguage; }
    const WritingStylePreferences &writingStyles() const { return m_writingStyles; }
    bool removeTrailingPeriod() const { return m_removeTrailingPeriod; }
    TranslationTargetLanguage translationTargetLanguage() const
    {
        return m_translationTargetLanguage;
    }
    std::optional<TranslationTargetLanguage> activeTranslationTarget() const
    {
        return m_activeTranslationTarget;
    }
    std::optional<DictationProcessingStep> processingStep() const { return m_processingStep; }
    DictationSessionKind sessionKind() const { return m_sessionKind; }
    bool askConsentAccepted() const { return m_askConsentAccepted; }
    bool askConsentPresented() const { return m_askConsentPresented; }

    // Callbacks to the application delegate, each called on the main thread; an empty one is
    // skipped. Whoever installs one captures its owner weakly: the model keeps them for good.
    std::function<void(bool visible)> onAskResultVisibilityChange;
    std::function<void()> onAskConsentRequested;
    std::function<void(bool visible)> onVoiceBarVisibilityChange;
    std::function<void(const TranscriptResultPresentation &presentation)> onTranscriptRequiresCopy;
    std::function<void()> onDictationStarted;
    std::function<void(std::optional<SettingsDestination> destination)> onOpenSettings;

    // Ask by shortcut is not offered in this system.
    static constexpr bool askAnythingEnabled = false;

Q_SIGNALS:
    void phaseChanged();
    void transcriptChanged();
    void audioLevelChanged();
    void accessibilityGrantedChanged();
    void microphonePermissionChanged();
    void accountStatusChanged();
    void accountNameChanged();
    void accountEmailChanged();
    void accountInitialsChanged();
    void accountAuthenticationPendingChanged();
    void accountAuthenticationMethodChanged();
    void accountDeletionErrorChanged();
    void accountDeletionInputResetRevisionChanged();
    void settingsMessageChanged();
    void settingsMessageIsSuccessChanged();
    void audioDeviceNoticeChanged();
    void microphoneSourceNoticeChanged();
    void shortcutsChanged();
    void audioCuesEnabledChanged();
    void systemAudioBehaviorChanged();
    void interfaceLanguageChanged();
    void writingStylesChanged();
    void removeTrailingPeriodChanged();
    void translationTargetLanguageChanged();
    void activeTranslationTargetChanged();
    void processingStepChanged();
    void sessionKindChanged();
    void askConsentAcceptedChanged();
    void askConsentPresentedChanged();

private:
    // Writes a published value and announces it, only when it differs.
    template<typename T, typename U>
    void publish(T &field, U &&value, void (AppModel::*changed)())
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        Q_EMIT(this->*changed)();
    }

    // Any phase but listening ends the microphone-source notice.
    void setPhase(DictationPhase phase);
    void startPermissionMonitor();
    // Once per preparation of the capture service; a failure is retried by the next refresh.
    void prewarmAudio();
    void installServiceCallbacks();

    // Operations of the dictation and account flows that the lifecycle calls; they are filled
    // in with those flows.
    // Reacts to the routed shortcut events of the hot-key monitor: any routed press toggles the
    // running session, a release may finish it (press-and-hold).
    void handleShortcutPressed(ShortcutAction action, double timestamp);
    void handleShortcutReleased(ShortcutAction action, double timestamp);
    // Presses and releases that nobody may act on now: the Ask shortcut while Ask is off, the
    // shortcut recorder holding the keyboard, the Ask consent alert being up.
    bool ignoresShortcutEvent(ShortcutAction action) const;
    // Starts the recording as soon as a shortcut may be going down, before it is known which,
    // when a dictation could start right now.
    void beginProvisionalRecording();
    // Moves capture after the input device changed.
    void handleAudioRouteChange(const AudioInputRouteChange &change);
    // Ends the running session without a result; before any session, ends only a provisional
    // recording. A session whose result is being delivered is not cancelled.
    void cancelDictation();
    // Ends the running session with a shown failure, back to idle after a while. `localizationKey`
    // (none for a composed message) lets a language change re-localize the shown failure.
    void failDictation(
        const QString &message, std::optional<QString> localizationKey = std::nullopt);
    // Returns everything to idle; leaves the start and stop tasks and the session client alone.
    void endDictationSession();
    // Returns to idle after `delay` unless a newer reset was scheduled or a session runs by then.
    void scheduleIdleReset(std::chrono::nanoseconds delay);
    // Signs out locally after the backend refused the account token.
    void handleUnauthorized();
    // Verifies the stored session with the backend at launch.
    void restoreAccountSession();
    // The launch restore's network step, run as `accountTask`.
    static QCoro::Task<> runAccountRefresh(TaskTarget<AppModel> self, QString storedToken);
    // Ends `accountTask` from inside the task `id` without cancelling it; a newer task is left.
    void finishAccountTask(const QUuid &id);
    // The Keychain through a worker thread, made on first use.
    AsyncTokenStore &asyncKeychain();
    // The first letter of "Quillo User", shown while nobody is signed in.
    static QString placeholderAccountInitials();
    // Forgets a browser sign-in waiting for its callback.
    void clearPendingAccountAuthentication();
    // Ends a recording start-up that no session has claimed yet; a claimed one is left to its
    // session.
    void cancelRecordingStartup();
    // Ends the recording being prepared or running. Stops the cue and the capture and restores
    // the system audio even when no start-up exists.
    void stopRecordingStartup();
    // Nobody waits for the close; a client taken from the model is closed on a later turn.
    static void closeRealtimeClient(std::shared_ptr<RealtimeTranscribing> client);
    // Starts a new recording (client, archive, cue, system audio, capture) ahead of the session
    // that will use it; replaces a held start-up without stopping it.
    std::shared_ptr<RecordingStartupContext> prepareRecordingStartup(
        std::optional<QUuid> sessionID);
    // Forgets the start-up and cancels its tasks once its audio belongs to someone else.
    void releaseRecordingStartup();
    // Capture thread: the chunk goes to the client (queued to the main thread) and the archive,
    // the level to the main thread. Touches no model state.
    static void handleAudioChunk(const AudioChunk &chunk, const QPointer<AppModel> &model,
        const std::shared_ptr<RealtimeTranscribing> &client,
        const std::shared_ptr<RecordingArchiving> &archive, const QUuid &startupID);
    // Shows the level only for the start-up of the current, listening session.
    void publishAudioLevel(const QUuid &startupID, double level);
    // Resets what the voice bar shows about the session.
    void clearSessionPresentation();
    // Refuses the shortcuts of a feature that is off, and any edit while settings may not change
    // (saying so).
    bool mayEditShortcuts(ShortcutAction action);
    // Stores the set, then publishes it and hands it to the hot-key monitor; whether it was
    // stored. A set that is not valid is dropped silently.
    bool applyShortcuts(const ActionShortcuts &shortcuts);
    // Publishes the value only once it is stored.
    std::optional<WritingStyleError> storeWritingStyles(const WritingStylePreferences &styles);
    // Publishes a settings message and its success flag together.
    void setSettingsMessage(const QString &message, bool isSuccess);

    Services services;

    DictationPhase m_phase;
    QString m_transcript;
    double m_audioLevel = 0;
    bool m_accessibilityGranted = false;
    MicrophonePermission m_microphonePermission = MicrophonePermission::unknown;
    QuilloAccountStatus m_accountStatus = QuilloAccountStatus::signedOut;
    QString m_accountName;
    QString m_accountEmail;
    QString m_accountInitials;
    bool m_accountAuthenticationPending = false;
    std::optional<QuilloAuthenticationMethod> m_accountAuthenticationMethod;
    std::optional<QuilloAccountDeletionError> m_accountDeletionError;
    int m_accountDeletionInputResetRevision = 0;
    std::optional<QString> m_settingsMessage;
    bool m_settingsMessageIsSuccess = false;
    std::optional<QString> m_audioDeviceNotice;
    std::optional<QString> m_microphoneSourceNotice;
    ActionShortcuts m_shortcuts;
    bool m_pressAndHoldEnabled = false;
    bool m_audioCuesEnabled = false;
    SystemAudioBehavior m_systemAudioBehavior = SystemAudioBehavior::mute;
    InterfaceLanguage m_interfaceLanguage {};
    WritingStylePreferences m_writingStyles;
    bool m_removeTrailingPeriod = false;
    TranslationTargetLanguage m_translationTargetLanguage {};
    std::optional<TranslationTargetLanguage> m_activeTranslationTarget;
    std::optional<DictationProcessingStep> m_processingStep;
    DictationSessionKind m_sessionKind = DictationSessionKind::dictation;
    bool m_askConsentAccepted = false;
    bool m_askConsentPresented = false;

    // Tasks are told apart by their ids, never by the handles.
    TaskHandle startTask;
    TaskHandle stopTask;
    std::optional<QUuid> startTaskID;
    std::optional<QUuid> stopTaskID;
    // The delayed return to idle after a shown result or failure.
    TaskHandle feedbackTask;
    std::optional<QUuid> feedbackID;
    std::shared_ptr<RealtimeTranscribing> client;
    std::shared_ptr<RecordingStartupContext> recordingStartup;
    std::optional<QString> insertionApplicationName;
    bool isTerminating = false;
    bool hasStarted = false;
    bool hotKeyIsMonitoring = false;
    bool shortcutRecording = false;
    bool finishWhenListening = false;
    // The press being held, for press-and-hold.
    DictationShortcutGestureInterpreter shortcutGesture;
    TaskHandle permissionMonitorTask;
    TaskHandle accountTask;
    std::optional<PendingAccountAuthentication> pendingAccountAuthentication;
    std::shared_ptr<AsyncTokenStore> m_asyncKeychain;
    TaskHandle accountDeletionTask;
    std::optional<QUuid> accountDeletionTaskID;
    TaskHandle audioDeviceNoticeTask;
    std::optional<QUuid> audioDeviceNoticeID;
    bool hasConfirmedMicrophone = false;
    std::optional<QString> lastMicrophoneIdentity;
    TaskHandle microphoneSourceTask;
    std::optional<QUuid> microphoneSourceID;
    std::chrono::nanoseconds microphoneSourceDuration = std::chrono::seconds(4);
    // Uptime when audio started.
    std::optional<std::chrono::nanoseconds> recordingStartedAt;
    std::optional<QString> activeFailureLocalizationKey;

    friend class AppModelFixture;
};

} // namespace Quillo
