#pragma once

#include "Ask/Exchange/AskSelectionCapturing.h"
#include "Audio/Speech/RealtimeTranscribing.h"
#include "Backend/KeychainStoreError.h"
#include "Dictation/DictationHistoryRecorder.h"
#include "Dictation/DictationPermissionAccess.h"
#include "Dictation/DictationShortcutGestureInterpreter.h"
#include "Dictation/DictationState.h"
#include "Dictation/EndedRecordings.h"
#include "Dictation/RecordingPipeline.h"
#include "Dictation/StatusMenuState.h"
#include "Dictation/TextProcessingPipeline.h"
#include "Dictation/TranscriptResultPresentation.h"
#include "Settings/SettingsDestination.h"
#include "Shortcuts/ShortcutAction.h"
#include "Support/DelayedAction.h"
#include "Support/SharedCompletion.h"
#include "Support/TaskHandle.h"
#include "TextProcessing/Insertion/TextInsertion.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

class AskSession;
class AsyncTokenStore;
class AudioInputDeviceManaging;
class DictationSessionCoordinator;
class DictationVocabulary;
class HotKeyMonitoring;
class SpeechSessionLeaseManaging;

// The road of one dictation, from a shortcut press or a status-menu click to the delivered text:
// the provisional recording, the staged start up to listening, the finish with the text
// processing and the delivery, and every end of a session (inserted, copy panel, failure, cancel)
// with the timed return to idle. It writes the dictation state that the views observe. Main
// thread only.
//
// Every asynchronous step checks, after each await, that its task was not cancelled and that its
// session is still the coordinator's current one, and drops its work otherwise. The start and
// stop tasks carry their session's id.
class DictationController final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        RecordingPipeline::Services recording;
        std::shared_ptr<DictationSessionCoordinator> sessions;
        std::shared_ptr<AudioInputDeviceManaging> inputDevices;
        DictationPermissionAccess permissionAccess;
        std::shared_ptr<AsyncTokenStore> keychain;
        std::shared_ptr<SpeechSessionLeaseManaging> speechLeaseManager;
        // Without it no field is captured and every result goes to the copy panel.
        std::shared_ptr<TextInserting> textInsertion;
        std::shared_ptr<DictationHistoryStoring> history;
        std::shared_ptr<DictationVocabulary> vocabulary;
        std::shared_ptr<CloudTextProcessing> textProcessing;
        // The one Ask exchange, and how an Ask session reads the selection it is about; without
        // the capture the selection is unavailable, and answers can be read but not written.
        std::shared_ptr<AskSession> askSession;
        std::shared_ptr<AskSelectionCapturing> askSelection;
    };

    // What the road must know of the rest of the application, pushed by the model whenever any of
    // it changes.
    struct Conditions
    {
        bool signedIn = false;
        // The launch is verifying the stored account with the server: a session starts
        // connecting and waits for the verdict before it asks for its speech key.
        bool accountRestoring = false;
        // The stored account is being checked: by the launch, or again after a check that could
        // not reach the backend. A session waiting for the verdict goes on waiting meanwhile.
        bool accountVerifying = false;
        // Why the latest check of the stored account failed, for the user.
        std::optional<QString> accountCheckFailure;
        // An account deletion is open: no dictation starts and the user's choices stay.
        bool accountDeletionOpen = false;
        bool accessibilityGranted = false;
        MicrophonePermission microphonePermission = MicrophonePermission::unknown;
        // The shortcut recorder holds the keyboard.
        bool recordingShortcut = false;
        // The user agreed to what Ask sends to the backend.
        bool askConsentAccepted = false;
        // The start cue and system-audio behaviour the user chose.
        RecordingOptions recordingOptions;
        // The text processing the user chose, without translation.
        TextProcessingConfiguration textProcessing;
    };

    // `askAnythingEnabled`: whether Ask sessions may start at all; fixed for the process.
    DictationController(Services services, bool pressAndHoldEnabled, bool askAnythingEnabled,
        QObject *parent = nullptr);
    ~DictationController() override;

    void setConditions(Conditions next);
    // What a session started now for `action` would do.
    TextProcessingConfiguration textProcessingConfiguration(ShortcutAction action) const;

    DictationState &state() { return m_state; }
    const DictationState &state() const { return m_state; }
    // The recording of the running session, or the provisional one.
    RecordingPipeline &recording() { return pipeline; }
    const RecordingPipeline &recording() const { return pipeline; }

    // Routed shortcut events: any routed press toggles the running session, a release may finish
    // it (press-and-hold).
    void handleShortcutPressed(ShortcutAction action, double timestamp);
    void handleShortcutReleased(ShortcutAction action, double timestamp);
    // Lets the shortcuts of `monitor` drive the road while both exist: its provisional presses,
    // its routed presses and releases, and its cancel key.
    void followHotKeys(HotKeyMonitoring &monitor);
    // Starts the recording as soon as a shortcut may be going down, before it is known which,
    // when a dictation could start right now. Returns at once: the recording starts once the
    // sound server's device list shows a usable input, for the session that has claimed it by
    // then if one has.
    void beginProvisionalRecording();
    // Ends a recording start-up that no session has claimed yet; a claimed one is left to its
    // session.
    void cancelProvisionalRecording();

    // Commands of the shortcuts, the status menu and the voice bar; they return at once and leave
    // the work to the start and stop tasks. A start while the launch verifies the stored account
    // captures its target and connects as any other, waits for the verdict before its speech key,
    // and ends quietly, asking for the account, unless the verdict is signed in.
    void start(ShortcutAction action);
    // Finishes a listening session: its text is processed and delivered.
    void finish();
    // Ends the running session without a result; before any session, ends only a provisional
    // recording. A session whose result is being delivered is not cancelled.
    void cancel();
    // Sends the Ask exchange's kept input again as a voice session of its own, shown finishing
    // until the panel takes over; does nothing while a session exists.
    void retryAsk(QString sessionToken);
    // Ends the running session with a shown failure, back to idle after 2.8 s. `localizationKey`
    // (none for a composed message) lets a language change re-localize the shown failure. A start
    // under way is cancelled.
    void fail(const QString &message, std::optional<QString> localizationKey = std::nullopt);
    // Ends a connecting or listening session with `message`; false when none runs.
    bool failRunningSession(const QString &message);
    // Both permissions are no longer granted: a provisional recording ends.
    void handlePermissionsLost();
    // Shows the failure on screen in the interface language now in force.
    void relocalizeFailure();
    // Forgets the press being held, so that its release finishes nothing.
    void forgetHeldPress();
    // How long a quit waits, for all of them together, for the recordings whose history entries
    // are waiting for their files; past it the entries are saved without their audio.
    static constexpr std::chrono::milliseconds quitRecordingLimit {2000};

    // Cancels every task and stops everything, and saves the history entries still waiting for
    // their recordings; final. A dictation whose finish is still in flight keeps its entry, with
    // the text known by then: the processed result, else the transcript as it was heard.
    void terminate();

    bool hasRunningTasks() const;
    // A session, a task or a recording start-up exists, or the phase is busy: the user's choices
    // and the account may not change.
    bool hasActivity() const;
    // Nothing of a dictation is in flight, no account deletion is open and the road is not
    // terminating: the user's choices may change, and the status menu offers a start.
    bool canChangeSettings() const;
    bool hasProvisionalRecordingStartup() const { return pipeline.hasProvisionalStartup(); }
    const DictationShortcutGestureInterpreter &shortcutGesture() const { return gesture; }
    bool finishesWhenListening() const { return finishWhenListening; }

    // The status menu's recording rows, computed afresh from the state.
    StatusMenuState statusMenuState() const;
    // Whether the recording rows may act at all.
    bool statusMenuActionsAllowed() const;
    // A click on a recording row; ignored unless a fresh statusMenuState() still offers it. A
    // start asks the program's own windows to step aside and waits 160 ms for them to go.
    void performStatusMenuAction(const StatusMenuAction &action);

    bool askAnythingEnabled() const { return m_askAnythingEnabled; }

Q_SIGNALS:
    // A start needs the permissions as they are now: whoever probes them sets the conditions
    // before returning.
    void permissionsRefreshRequested();
    void settingsRequested(SettingsDestination destination);
    // The backend refused the account token: the account is signed out locally.
    void unauthorized();
    // A session started listening: the microphone it listens to is worth a notice.
    void microphoneSourceNoticeRequested();
    // A shown failure takes the place of an audio-device notice.
    void audioDeviceNoticeDismissed();
    // The voice bar comes up for a session, and may go once it is back to idle (a notice may
    // keep it).
    void voiceBarVisibilityRequested(bool visible);
    // A session reached connecting.
    void sessionStarted();
    // A result that could not be inserted, for the copy panel.
    void transcriptRequiresCopy(const TranscriptResultPresentation &presentation);
    // The history entry of the session `sessionID`, delivered while it waited for its
    // recording's file, is saved: what became of it.
    void historySaveSettled(const QUuid &sessionID, HistorySaveResult saved);
    // An Ask session needs the data-use consent first: the consent alert should come up.
    void askConsentRequested();
    // The Ask result panel should come up (its session has an outcome) or go away.
    void askResultVisibilityRequested(bool visible);
    // A start or stop task began or ended, a session began or ended, or a recording start-up
    // was made or went: hasActivity() may have changed. Told only when one of them did.
    void activityChanged();
    // A start from the status menu goes on: every window and panel of the program steps aside
    // now, so that the application the user was working in has the focus again.
    void stepAsideRequested();

private:
    struct StageFailure;
    struct ConnectionMarks;
    struct FinishContext;

    // The start of both commands; `stepAside` for one from the status menu.
    void startSession(ShortcutAction action, bool stepAside);
    // Emits activityChanged() when the tasks, the session or the recording start-up differ from
    // what it last told.
    void reportActivity();
    // Whether a provisional recording may begin now, the device list aside.
    bool mayBeginProvisionalRecording() const;
    // The provisional press's look at the device list, then its recording.
    static QCoro::Task<> runProvisionalStart(TaskTarget<DictationController> self);

    // Staged start (DictationStart.cpp).
    static QCoro::Task<> runStart(
        TaskTarget<DictationController> self, QUuid sessionID, bool delayed);
    static QCoro::Task<> performStart(TaskTarget<DictationController> self, QUuid sessionID);
    // The stages after the session became visible: the client's preparation, the speech key,
    // the websocket, the audio and the ready connection.
    static QCoro::Task<Result<ConnectionMarks, StageFailure>> runConnectionStages(
        TaskTarget<DictationController> self, QUuid sessionID, QString accountToken,
        std::shared_ptr<RecordingStartupContext> startup, QStringList contextTerms,
        std::optional<QString> translationTarget);
    using TokenRead = Result<std::optional<QString>, KeychainStoreError>;
    // The account token for the start; none when the start was cancelled or replaced meanwhile.
    // A keyring slow to answer shows the session connecting while it is waited for, at most the
    // keyring's answer limit from the read on, also behind another call that hangs.
    static QCoro::Task<std::optional<TokenRead>> readAccountToken(
        TaskTarget<DictationController> self, QUuid sessionID, DictationSessionKind kind,
        TextProcessingConfiguration configuration);
    // Shows the session of `kind` connecting, with the voice bar.
    void showConnecting(
        DictationSessionKind kind, const TextProcessingConfiguration &configuration);
    // The Ask branch of the start: the consent, the selection and the exchange begun; whether
    // the start goes on.
    static QCoro::Task<bool> beginAskExchange(
        TaskTarget<DictationController> self, QUuid sessionID);
    void handleStageFailure(const StageFailure &failure, const QUuid &sessionID,
        const std::shared_ptr<RealtimeTranscribing> &runClient, std::chrono::nanoseconds startMark,
        bool cancelled);
    // The start-up of the session: the provisional one it claimed, or a new one.
    std::shared_ptr<RecordingStartupContext> bindRecordingStartup(
        const QUuid &sessionID, DictationSessionKind kind);
    // What is said for a password field is a secret: the session keeps neither a history entry
    // nor its recording.
    void keepOutOfHistory(const QUuid &sessionID);
    // A realtime report from the client, for the session `sessionID`.
    void handleLiveTranscript(const QUuid &sessionID, const QString &text);
    void handleRealtimeError(const QUuid &sessionID, const QString &text);

    // Finish (DictationFinish.cpp).
    static QCoro::Task<> runFinish(TaskTarget<DictationController> self, QUuid sessionID);
    static QCoro::Task<> finishRecording(TaskTarget<DictationController> self, QUuid sessionID);
    // Stops the recording of the session and freezes what the rest of the finish needs.
    std::optional<FinishContext> stopRecordingForFinish(const QUuid &sessionID);
    static QCoro::Task<> processAndDeliver(
        TaskTarget<DictationController> self, FinishContext context, RealtimeTranscript transcript);
    // Ends the finish: `failure` is the text to show, none for a cancellation; `speechStage` when
    // the realtime finish failed, else the processing or the delivery did.
    void handleFinishFailure(const FinishContext &context, std::optional<QString> failure,
        bool cancelled, bool speechStage, const QString &entryText);
    // Keeps what was recorded of a session whose speech failed while it ran.
    void recordSpeechFailure(const QUuid &sessionID);
    // The history entry of a session, written once its recording's file is complete (at once when
    // it is); `text` is the entry's text and source text of a failed one. The delivered one says
    // how its save went; none while it waits for the file, and historySaveSettled tells it then.
    std::optional<HistorySaveResult> saveDeliveredEntry(
        const DictationHistoryRecorder::Session &session, const QString &sourceText,
        const TextProcessingResult &result);
    void saveFailedEntry(
        DictationHistoryRecorder::Session session, const QString &text, HistorySafeError safeError);
    // Saves the entry of the finish in flight with what is known of its text; at quit.
    void saveUnsavedEntry();
    // Deletes the session's recording once its file is complete.
    void discardRecording(const QUuid &sessionID);
    void presentForCopy(const TranscriptResultPresentation &presentation);
    // The Ask branch of the finish: the trimmed spoken instruction submitted, then the panel
    // takes over.
    static QCoro::Task<> submitAsk(
        TaskTarget<DictationController> self, FinishContext context, QString instruction);
    static QCoro::Task<> runAskRetry(
        TaskTarget<DictationController> self, QUuid sessionID, QString sessionToken);
    // After a submission or a retry of the session `sessionID`: an outcome goes to the panel (an
    // unauthorized one signs out first); without one the session ends.
    void concludeAskExchange(const QUuid &sessionID, bool published);
    // Ends the voice session of an Ask exchange with an outcome: the panel shows it.
    void handOffToAskPanel(const QUuid &sessionID);
    // Forgets the Ask exchange when the session `sessionID` began it.
    void resetAskExchange(const std::optional<QUuid> &sessionID);
    std::optional<QUuid> currentSessionID() const;

    // The Ask shortcut while Ask is off, the shortcut recorder holding the keyboard, the Ask
    // consent alert being up, an Ask answer being written back.
    bool ignoresShortcutEvent(ShortcutAction action) const;
    // An Ask answer is being written into the other application's selection.
    bool isApplyingAskResult() const;
    bool isCurrent(const QUuid &sessionID) const;
    // Empties the slot when it still holds the task of `sessionID`; a newer task is left.
    void clearTaskIfCurrent(TaskHandle &task, const QUuid &sessionID);
    // Stops the session's recording and forgets the held press.
    void stopSessionRecording();
    // Forgets the session and what the voice bar shows of it.
    void clearSession();
    // Returns everything to idle; leaves the start and stop tasks and the session client alone.
    void endSession();
    // Forgets the session and shows the idle phase; the voice bar stays only for a device notice.
    void showIdle();
    // Returns to idle after `delay`, unless a newer reset was scheduled or a session runs by then.
    void scheduleIdleReset(std::chrono::nanoseconds delay);
    void closeSessionClient();
    // How a client is closed: at once during termination, else on a later turn.
    ClientClosing clientClosing() const;
    // Shows the level only for the start-up of the current, listening session.
    void publishAudioLevel(const QUuid &startupID, double level);

    Conditions conditions;
    Services services;
    DictationHistoryRecorder historyRecorder;
    // The recordings of finished sessions while their files are completed. At quit the entries
    // waiting for them are saved, with the files completed within `quitRecordingLimit`.
    EndedRecordings endedRecordings;
    TextProcessingPipeline textPipeline;
    Clock &clock;
    DictationState m_state;
    // The return to idle after a shown result or failure.
    DelayedAction idleReset;
    RecordingPipeline pipeline;
    // Each holds the task of one session, under that session's id.
    TaskHandle startTask;
    TaskHandle stopTask;
    // A provisional press's look at the device list, before its recording starts; and the
    // session that started meanwhile and takes that recording over.
    struct ProvisionalClaim
    {
        QUuid sessionID;
        DictationSessionKind kind;
    };
    TaskHandle provisionalStartTask;
    std::optional<ProvisionalClaim> provisionalClaim;
    // Given once the check of the stored account has ended, retries included; made by the first
    // start that waits for it.
    std::shared_ptr<SharedCompletion<bool>> accountVerdict;
    // The session whose start waits for that verdict, and the end of its wait when its client
    // fails meanwhile: the client holds no more audio than its queue takes, and the start then
    // ends with the check's error instead of the client's.
    struct VerdictWait
    {
        QUuid sessionID;
        std::stop_source clientFailed;
    };
    std::optional<VerdictWait> verdictWait;
    // What activityChanged() last told: start task, stop task, session, recording start-up.
    std::array<bool, 4> reportedActivity {};
    // The dictation being finished whose entry is not saved yet: without the final transcript
    // while the speech service is still to send it (the live one stands in), without the result
    // while its text is being processed.
    struct UnsavedEntry
    {
        DictationHistoryRecorder::Session session;
        std::optional<QString> spoken;
        // What the processing was given: the transcript, or its translation.
        std::optional<QString> input;
        std::optional<TextProcessingResult> result;
    };
    std::optional<UnsavedEntry> unsavedEntry;
    // The realtime client of the running session.
    std::shared_ptr<RealtimeTranscribing> client;
    // Where the session's text goes, captured when it started.
    std::shared_ptr<const TextInsertionTarget> insertionTarget;
    std::optional<QString> insertionApplicationName;
    // The focused field was a password field.
    bool secureTargetRefused = false;
    DictationShortcutGestureInterpreter gesture;
    bool finishWhenListening = false;
    bool isTerminating = false;
    const bool m_askAnythingEnabled;
    std::optional<QString> activeFailureLocalizationKey;
};

} // namespace Quillo
