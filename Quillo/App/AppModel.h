#pragma once

#include "App/AccountDeletionFlow.h"
#include "App/AccountSessionFlow.h"
#include "App/AudioNotices.h"
#include "App/DictationPreferences.h"
#include "App/DictationPreferencesStore.h"
#include "App/SettingsMessage.h"
#include "Audio/AudioInputRouteChange.h"
#include "Backend/FeedbackSubmitting.h"
#include "Dictation/DictationController.h"
#include "Dictation/DictationPermissionAccess.h"
#include "Dictation/TranscriptResultPresentation.h"
#include "Settings/SettingsDestination.h"
#include "Support/Clock.h"
#include "TextProcessing/TextProcessingConfiguration.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace Quillo {

class AskSession;
class AsyncTokenStore;
class AudioInputDeviceManaging;
class DictationAudioCapturing;
class BrowserAuthenticationPresenting;
class HotKeyMonitoring;
class PrivacySettingsOpening;

// The application's one central model: the commands every window, panel and menu calls, and the
// state the model owns: the user's choices, the permissions and the settings message, each
// published as one value with one change signal, emitted only when the value really changes. The
// work is done by its collaborators (the dictation road, the account flows, the audio notices);
// views that only show the dictation observe its DictationState themselves, and read the account,
// its deletion and the notices from those flows, which the model lends them read-only. Lives on
// the main thread; every operation and every signal runs there.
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
        // The keychain for the main thread, shared with the dictation road so that every call
        // keeps its order.
        std::shared_ptr<AsyncTokenStore> asyncKeychain;
        std::shared_ptr<QuilloAccountAuthenticating> accountClient;
        std::shared_ptr<FeedbackSubmitting> feedbackClient;
        std::shared_ptr<BrowserAuthenticationPresenting> browserAuthentication;
        // Tells when a launch restore that could not reach the backend may try again.
        std::shared_ptr<NetworkReachability> networkReachability;
        std::shared_ptr<SpeechSessionLeaseManaging> speechLeaseManager;
        std::shared_ptr<AudioInputDeviceManaging> inputDevices;
        std::shared_ptr<DictationAudioCapturing> audioCapture;
        // Turned on and off by the permissions and the shortcut recorder; its events reach the
        // dictation road directly.
        std::shared_ptr<HotKeyMonitoring> hotKeyMonitor;
        std::shared_ptr<DictationPreferencesStore> preferencesStore;
        std::shared_ptr<HistorySessionUpdating> historyStore;
        std::shared_ptr<VocabularySessionUpdating> vocabularyStore;
        // The one Ask exchange of the process.
        std::shared_ptr<AskSession> askSession;
        // The dictation road, whose commands the model guards and whose conditions it pushes;
        // it also decides whether Ask is offered.
        std::shared_ptr<DictationController> dictation;
        // Every timer, sleep and duration of the model; the system uptime is its monotonic time.
        Clock *clock = &SystemClock::shared();
    };

    // Reads the preferences (applying the interface language to the localization layer), the
    // permission probes and the Keychain token. The token read is synchronous: with a keyring
    // behind it, it waits for that service.
    explicit AppModel(Services services, QObject *parent = nullptr);
    ~AppModel() override;

    // Called once after launch: installs the service callbacks, starts device monitoring,
    // refreshes the permissions, restores the account session and starts the permission poll. Does
    // nothing when it already ran or termination has begun.
    void start();
    // Cancels every task and stops everything the model holds; final. Nothing the model started
    // runs afterwards.
    void prepareForTermination();

    // Probes both permissions, publishes what changed and draws the consequences; after start,
    // also pre-warms the audio engine and turns the hot-key monitor on or off.
    void refreshPermissions();
    // The first setup step still missing, from the published values only.
    std::optional<SettingsDestination> firstMissingRequirement() const;
    // Completes once the permission probes answer from the platform's first readings (bounded
    // by the platform), with the published values refreshed; at once after that. For a decision
    // that must not take "not answered yet" for a missing permission.
    QCoro::Task<> permissionsAnswered();
    // Asks for the microphone when undecided, opens the system settings when denied, then
    // refreshes.
    QCoro::Task<> requestMicrophoneAccess();

    // Settings commands: the only way the user's choices change. Each is refused while
    // canChangeSettings() is false, reporting it by a message, an error or silence; a refused
    // command stores nothing.
    // False while anything of a dictation, an Ask answer or an account deletion is in flight.
    bool canChangeSettings() const;
    // None chooses the system default input.
    void selectMicrophone(const std::optional<QString> &deviceUID);
    void setAudioCuesEnabled(bool enabled);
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
    bool isRecordingShortcut() const { return shortcutRecording; }

    // Account commands; see AccountSessionFlow.
    void applyAccountSession(const std::optional<QuilloAccountSession> &session,
        QuilloAccountStatus status, bool keepAccountTexts)
    {
        account.applySession(session, status, keepAccountTexts);
    }
    void signIn(QuilloAuthenticationMethod method) { account.signIn(method); }
    // Whether `url` (an opened URL's text) is a sign-in callback, acted upon or not.
    bool handleAuthenticationCallback(QStringView url)
    {
        return account.handleAuthenticationCallback(url);
    }
    void signOut() { account.signOut(); }

    // The account deletion; see AccountDeletionFlow. `now` is the date the deletion sheet shows.
    void beginAccountDeletion() { deletion.begin(); }
    void requestAccountDeletionCode(const QDateTime &now) { deletion.requestCode(now); }
    void confirmAccountDeletion(const QString &code, const QDateTime &now)
    {
        deletion.confirm(code, now);
    }
    void cancelAccountDeletion() { deletion.cancel(); }
    void acknowledgeAccountDeletion() { deletion.acknowledge(); }

    // The account, its deletion and the voice bar's notices, read-only: the views show them and
    // follow their change signals, and change them only through the model's commands.
    const AccountSessionFlow &accountSession() const { return account; }
    const AccountDeletionFlow &accountDeletion() const { return deletion; }
    const AudioNotices &audioNotices() const { return notices; }

    // Sends feedback with the signed-in account's token. Fails with `unauthorized` before any
    // request without an account, an e-mail address or a readable token; a token the backend
    // refuses also signs the user out here. A sign-out meanwhile does not stop the request.
    QCoro::Task<Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>> submitFeedback(
        QString description, QList<FeedbackUpload> attachments);

    // The answer to the Ask data-use consent alert; ignored once the alert is gone. Either
    // answer forgets the held shortcut press; the session that asked is not resumed.
    void resolveAskConsent(bool accepted);
    // Withdraws the consent; ignored while settings may not change. An exchange that is not
    // generating an answer ends and its panel goes; one that is runs on and keeps its panel.
    void revokeAskConsent();

    // Dictation commands of the shortcuts, the status menu and the voice bar; see
    // DictationController.
    void startDictation(ShortcutAction action) { m_dictation.start(action); }
    void finishDictation() { m_dictation.finish(); }
    // The voice bar's finish button: does nothing while a shortcut is being recorded, the Ask
    // consent is asked for or an Ask answer is written back; otherwise forgets the held shortcut
    // press, so that its release ends nothing more, and finishes.
    void finishDictationFromVoiceBar();
    void cancelDictation() { m_dictation.cancel(); }
    // The Ask panel's retry of the exchange `exchangeID`: sends its kept input again when Ask is
    // on, the exchange is current and retryable and nothing is in flight. Without a signed-in
    // account and a stored token, or without the consent and both permissions, it shows why in
    // the settings instead.
    void retryAsk(const QUuid &exchangeID);
    // A click on a recording row of the status menu; see DictationController.
    void performStatusMenuAction(const StatusMenuAction &action)
    {
        m_dictation.performStatusMenuAction(action);
    }
    // What the views show of the running dictation, with its own change signals.
    const DictationState &dictationState() const { return m_dictation.state(); }

    // Published state.
    const DictationPermissions &permissions() const { return m_permissions; }
    const SettingsMessage &settingsMessage() const { return m_settingsMessage; }
    // The user's choices; only the settings commands change them.
    const DictationPreferences &preferences() const { return m_preferences; }
    // Fixed for the process.
    bool pressAndHoldEnabled() const { return m_dictation.shortcutGesture().pressAndHoldEnabled; }

    // Fixed for the process.
    bool askAnythingEnabled() const { return m_dictation.askAnythingEnabled(); }
    // The one Ask exchange, fixed for the process.
    AskSession &askSession() const { return *services.askSession; }
    // Whether an Ask result may be written back now: nothing of a voice session or a shortcut
    // recording is in flight and the model is not terminating.
    bool canApplyAskResult() const;

Q_SIGNALS:
    void permissionsChanged();
    void settingsMessageChanged();
    void preferencesChanged();
    // canChangeSettings() took another value.
    void canChangeSettingsChanged();

    // The voice bar should come up or go away.
    void voiceBarVisibilityRequested(bool visible);
    // A result that could not be inserted, for the copy panel.
    void transcriptRequiresCopy(const TranscriptResultPresentation &presentation);
    // What became of a delivered session's history entry that was saved after the delivery.
    void historySaveSettled(const QUuid &sessionID, HistorySaveResult saved);
    // A session reached connecting.
    void dictationStarted();
    // The settings should come forward, at `destination` when given.
    void settingsRequested(std::optional<SettingsDestination> destination);
    // An Ask session needs the data-use consent: the consent alert should come up.
    void askConsentRequested();
    // The Ask result panel should come up (it shows only with an outcome) or go away.
    void askResultVisibilityRequested(bool visible);

private:
    AccountSessionFlow::Hooks accountHooks();
    AccountDeletionFlow::Hooks deletionHooks();
    AudioNotices::Hooks noticeHooks();
    void forwardCollaboratorSignals();
    // Connects the road's reports and hands it what it must know.
    void connectDictation();
    // Pushes the account, permissions and choices the road works with.
    void updateDictationConditions();
    void installServiceCallbacks();
    void startPermissionMonitor();
    // Once per preparation of the capture service; a failure is retried by the next refresh.
    void prewarmAudio();
    void setVoiceBarVisible(bool visible);
    // Tells the Ask session whether a write-back may start or go on.
    void updateAskWriteBack();
    // What a retry of `exchangeID` needs besides the account and the permissions.
    bool mayRetryAsk(const QUuid &exchangeID) const;
    static QCoro::Task<> runAskRetry(TaskTarget<AppModel> self, QUuid exchangeID);
    // Moves capture after the input device changed.
    void handleAudioRouteChange(const AudioInputRouteChange &change);
    // Refuses the shortcuts of a feature that is off, and any edit while settings may not change
    // (saying so).
    bool mayEditShortcuts(ShortcutAction action);
    // Stores the set, then publishes it and hands it to the hot-key monitor; whether it was
    // stored. A set that is not valid is dropped silently.
    bool applyShortcuts(const ActionShortcuts &shortcuts);
    // Publishes the value only once it is stored.
    std::optional<WritingStyleError> storeWritingStyles(const WritingStylePreferences &styles);
    // Emits canChangeSettingsChanged() when canChangeSettings() differs from what it last told.
    void publishSettingsEditability();
    // Publishes a settings message (none clears it) and its success flag together.
    void setSettingsMessage(const std::optional<QString> &message, bool isSuccess);
    // Publishes the preferences with `field` set to `value`, when that changes them.
    template<typename T>
    void publishPreference(T DictationPreferences::*field, std::type_identity_t<T> value);

    Services services;

    DictationPermissions m_permissions;
    SettingsMessage m_settingsMessage;
    DictationPreferences m_preferences;

    bool isTerminating = false;
    bool hasStarted = false;
    // canChangeSettings() as last told.
    bool settingsEditable = true;
    bool shortcutRecording = false;
    // Owned by the model, so it never calls a model that is gone.
    std::unique_ptr<ClockAlarm> permissionMonitor;
    // Reads the token for a retry of the Ask exchange.
    TaskHandle askRetryTask;

    DictationController &m_dictation;
    AudioNotices notices;
    AccountSessionFlow account;
    AccountDeletionFlow deletion;
};

} // namespace Quillo
