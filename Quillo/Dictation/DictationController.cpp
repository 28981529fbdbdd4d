/*
 * Turns shortcut events, status-menu clicks and cancels into the start and end of a voice session.
 * A press may first make a recording start-up that has no session; startSession() then begins the
 * coordinator's session, ties the start-up to it and runs the start task, and finish() hands a
 * listening session to the stop task. The guards combine the phase, the two task handles, the
 * coordinator's snapshot and the pushed conditions, because none of them alone shows that
 * something is under way. Every end stops the recording before the session client is closed or the
 * session cleared.
 */
#include "Dictation/DictationController.h"

#include "Ask/Exchange/AskSession.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/HotKeys/HotKeyMonitoring.h"
#include "Localization/L10n.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds failureDisplayDuration = 2800ms;

} // namespace

// The initializers read `this->services` because the parameter of the same name has been moved
// from by then. Members are initialized in their declared order, so `services` must stay ahead of
// whatever takes from it, and `clock` ahead of `idleReset`.
DictationController::DictationController(
    Services services, bool pressAndHoldEnabled, bool askAnythingEnabled, QObject *parent)
    : QObject(parent)
    , services(std::move(services))
    , historyRecorder(this->services.history)
    , endedRecordings([this](const RecordingArchiveResult &recording) {
        historyRecorder.discard(recording);
    })
    , textPipeline(this->services.textProcessing)
    , clock(*this->services.recording.clock)
    , idleReset(clock)
    , pipeline(this->services.recording)
    , m_askAnythingEnabled(askAnythingEnabled)
{
    gesture.pressAndHoldEnabled = pressAndHoldEnabled;
    // The level comes with the id of its start-up, so that publishAudioLevel() can drop one that
    // arrives after another start-up has taken the place of its own.
    pipeline.onLevel
        = [this](const QUuid &startupID, double level) { publishAudioLevel(startupID, level); };
    // The provisional path makes its start-up through prepare() without calling reportActivity()
    // itself; this connection is what lets activityChanged() follow it.
    connect(
        &pipeline, &RecordingPipeline::startupChanged, this, &DictationController::reportActivity);
}

DictationController::~DictationController()
{
    // Settled while every member still exists, also for a controller that is destroyed without
    // terminate() having run.
    endedRecordings.settle(quitRecordingLimit);
}

bool DictationController::ignoresShortcutEvent(ShortcutAction action) const
{
    return (action == ShortcutAction::askAnything && !m_askAnythingEnabled)
        || conditions.recordingShortcut || m_state.askConsentPresented() || isApplyingAskResult();
}

bool DictationController::isApplyingAskResult() const
{
    return services.askSession && services.askSession->isApplying();
}

void DictationController::handleShortcutPressed(ShortcutAction action, double timestamp)
{
    if (ignoresShortcutEvent(action))
        return;

    // A shown result or failure is not a busy phase, so a press during its display starts a new
    // session at once instead of waiting for the idle reset. Only such a starting press leaves its
    // time in `gesture`; a toggling press clears it below, so its release has no press to be
    // measured against.
    if (!m_state.phase().isBusy() && !hasRunningTasks()) {
        gesture.pressStartedAt = timestamp;
        finishWhenListening = false;
        start(action);
        return;
    }

    // Whatever the running session's action, a routed press toggles it.
    gesture.pressStartedAt.reset();
    switch (m_state.phase().kind()) {
    case DictationPhase::Kind::connecting:
        cancel();
        break;
    case DictationPhase::Kind::listening:
        finish();
        break;
    // A press while finishing lands here. With no start task held it does nothing, so the
    // processing of the text is not interrupted by an impatient second press.
    default:
        // A start still checking what it needs, before it shows connecting, stops the same way.
        if (!startTask.id().isNull() && !m_state.phase().isBusy())
            cancel();
        break;
    }
}

void DictationController::handleShortcutReleased(ShortcutAction action, double timestamp)
{
    if (ignoresShortcutEvent(action))
        return;

    switch (gesture.handleRelease(m_state.phase(), !startTask.id().isNull(), timestamp)) {
    case ShortcutGestureDecision::finishNow:
        finish();
        break;
    // finish() returns at once outside the listening phase, so a release that comes too early is
    // kept as a flag.
    case ShortcutGestureDecision::finishWhenListening:
        finishWhenListening = true;
        break;
    case ShortcutGestureDecision::none:
        break;
    }
}

void DictationController::followHotKeys(HotKeyMonitoring &monitor)
{
    connect(&monitor, &HotKeyMonitoring::provisionalShortcutBegan, this,
        &DictationController::beginProvisionalRecording);
    connect(&monitor, &HotKeyMonitoring::provisionalShortcutCancelled, this,
        &DictationController::cancelProvisionalRecording);
    connect(&monitor, &HotKeyMonitoring::shortcutPressed, this,
        &DictationController::handleShortcutPressed);
    connect(&monitor, &HotKeyMonitoring::shortcutReleased, this,
        &DictationController::handleShortcutReleased);
    connect(&monitor, &HotKeyMonitoring::cancelPressed, this, &DictationController::cancel);
}

void DictationController::beginProvisionalRecording()
{
    if (!provisionalStartTask.id().isNull() || !mayBeginProvisionalRecording())
        return;
    provisionalStartTask = TaskHandle::start(this,
        [](TaskTarget<DictationController> self) { return runProvisionalStart(std::move(self)); });
}

bool DictationController::mayBeginProvisionalRecording() const
{
    if (pipeline.startup() || isTerminating || conditions.accountDeletionOpen
        || conditions.recordingShortcut || m_state.askConsentPresented() || isApplyingAskResult())
        return false;
    if (hasRunningTasks() || services.sessions->snapshot() || m_state.phase().isBusy())
        return false;
    // A press while the launch verifies the account records for the start that waits for it.
    return (conditions.signedIn || conditions.accountRestoring) && conditions.accessibilityGranted
        && conditions.microphonePermission == MicrophonePermission::granted;
}

QCoro::Task<> DictationController::runProvisionalStart(TaskTarget<DictationController> self)
{
    // The coroutine holds the device manager by a pointer of its own, because the controller may
    // be gone when the wait ends. For the same reason nothing is read through `self` until it has
    // been tested.
    const std::shared_ptr<AudioInputDeviceManaging> devices = self->services.inputDevices;
    co_await devices->requestRefresh();
    if (!self)
        co_return;
    // The handle is let go before anything else: endSession() below empties provisionalStartTask
    // through stopSessionRecording(), which would otherwise cancel the very coroutine that is
    // running.
    self->provisionalStartTask.detach();
    const std::optional<ProvisionalClaim> claim
        = std::exchange(self->provisionalClaim, std::nullopt);
    // Without a usable input the claim, already taken out of its member, is dropped as well, and
    // no recording is made here.
    if (!devices->hasUsableInput())
        co_return;
    if (claim) {
        // Unless the session's own start has made its recording by now.
        if (self->isCurrent(claim->sessionID) && !self->pipeline.startup())
            self->bindRecordingStartup(claim->sessionID, claim->kind);
        co_return;
    }
    // Asked again because the wait for the device list leaves time for a permission to go, an
    // account deletion to open or the termination to begin.
    if (!self->mayBeginProvisionalRecording())
        co_return;
    // The old result has to go before prepare(), since endSession() stops whatever recording the
    // pipeline holds.
    if (self->m_state.phase().kind() == DictationPhase::Kind::inserted
        || self->m_state.phase().kind() == DictationPhase::Kind::failed)
        self->endSession();
    // A provisional recording has neither a session nor a busy phase, so the guard inside
    // scheduleIdleReset() would not protect it: a reset left over from the last failure would fire
    // in the middle of the recording and stop it.
    self->idleReset.cancel();
    self->pipeline.prepare(std::nullopt, self->conditions.recordingOptions);
}

void DictationController::cancelProvisionalRecording()
{
    // A look at the device list that a session has claimed goes on for that session.
    if (!provisionalClaim)
        provisionalStartTask = {};
    pipeline.cancelProvisional();
}

void DictationController::start(ShortcutAction action)
{
    startSession(action, false);
}

// The order is refusals, session, recording, task: the coordinator's session and the claim on a
// provisional recording are in place before the start task is created, and the activity is
// reported only after all of them have changed.
void DictationController::startSession(ShortcutAction action, bool stepAside)
{
    // Every refusal also ends a provisional recording that this start would have claimed.
    if (action == ShortcutAction::askAnything && !m_askAnythingEnabled) {
        cancelProvisionalRecording();
        return;
    }
    // A start while the launch verifies the account goes on, and waits for the verdict later.
    if (!conditions.signedIn && !conditions.accountRestoring) {
        cancelProvisionalRecording();
        Q_EMIT settingsRequested(SettingsDestination::account);
        return;
    }
    if (conditions.accountDeletionOpen || conditions.recordingShortcut || isTerminating
        || m_state.askConsentPresented() || isApplyingAskResult() || m_state.phase().isBusy()
        || hasRunningTasks()) {
        cancelProvisionalRecording();
        return;
    }
    const auto kind = action == ShortcutAction::askAnything ? DictationSessionKind::askAnything
                                                            : DictationSessionKind::dictation;
    // The session takes its configuration here. The status menu later reads the translation flag
    // from the snapshot, so a change of the conditions in the meantime does not alter what a
    // running session is shown as.
    const auto sessionID = services.sessions->begin(textProcessingConfiguration(action), action);
    if (!sessionID) {
        cancelProvisionalRecording();
        return;
    }

    if (pipeline.hasProvisionalStartup()) {
        const auto &startup = pipeline.startup();
        // The id makes the start-up this session's own. Until it is set, publishAudioLevel() shows
        // none of its levels.
        startup->sessionID = *sessionID;
        // An Ask session never keeps its audio.
        startup->historyStorageEnabled
            = kind == DictationSessionKind::dictation && historyRecorder.isStorageEnabled();
        // The start-up was made before it was known which shortcut was going down, so only now can
        // its archive be told whether the audio may be kept.
        startup->archive->setEnabled(startup->historyStorageEnabled);
    } else {
        pipeline.forgetRecordingStart();
        // The provisional press's recording, still waiting for the device list, is this
        // session's.
        if (!provisionalStartTask.id().isNull())
            provisionalClaim = ProvisionalClaim {*sessionID, kind};
    }
    idleReset.cancel();
    activeFailureLocalizationKey.reset();

    if (stepAside)
        Q_EMIT stepAsideRequested();
    startTask = TaskHandle::start(
        this,
        [sessionID = *sessionID, stepAside](TaskTarget<DictationController> self) {
            return runStart(std::move(self), sessionID, stepAside);
        },
        *sessionID);
    reportActivity();
}

void DictationController::setConditions(Conditions next)
{
    // Stored before the verdict is given, so that a start resumed by it reads the new account
    // state. The `true` says only that the check has ended, signed in or not; the outcome has to
    // be read from the conditions.
    conditions = std::move(next);
    // The starts waiting for the verdict go on a turn later, not inside the account's own
    // notification.
    if (accountVerdict && !conditions.accountVerifying)
        std::exchange(accountVerdict, nullptr)->complete(true);
}

void DictationController::reportActivity()
{
    // When a press claims a provisional recording, for example, {false, false, false, true}
    // becomes {true, false, true, true}: the start task and the session appear together and are
    // told as one change.
    const std::array activity {!startTask.id().isNull(), !stopTask.id().isNull(),
        services.sessions->snapshot().has_value(), pipeline.startup() != nullptr};
    if (activity == reportedActivity)
        return;
    // Kept before the signal goes out, so that a slot leading back here compares with the new
    // values and does not emit the same change again.
    reportedActivity = activity;
    Q_EMIT activityChanged();
}

void DictationController::finish()
{
    const auto &snapshot = services.sessions->snapshot();
    // The stop task is tested besides the phase: a menu click and a key release in quick
    // succession could both find the phase still listening, and the second must not replace the
    // task of the first.
    if (m_state.phase().kind() != DictationPhase::Kind::listening || !stopTask.id().isNull()
        || !snapshot)
        return;
    finishWhenListening = false;
    stopTask = TaskHandle::start(
        this,
        [sessionID = snapshot->id](
            TaskTarget<DictationController> self) { return runFinish(std::move(self), sessionID); },
        snapshot->id);
    reportActivity();
}

void DictationController::cancel()
{
    // A write-back under way is what a cancel ends, unless its answer is still being generated.
    if (isApplyingAskResult()) {
        if (!services.askSession->isGenerating()) {
            services.askSession->reset();
            Q_EMIT askResultVisibilityRequested(false);
        }
        return;
    }
    if (m_state.sessionKind() == DictationSessionKind::askAnything && services.askSession)
        services.askSession->reset();
    else
        resetAskExchange(currentSessionID());

    // Before any session exists a cancel only ends the provisional recording.
    if (pipeline.hasProvisionalStartup()) {
        stopSessionRecording();
        return;
    }

    if (!m_state.phase().isBusy() && startTask.id().isNull())
        return;
    // A session whose result is being delivered can no longer be cancelled.
    if (!services.sessions->cancel())
        return;

    // The start is let go at once, so that a press right after this one starts anew; it ends
    // at its next wait. The stop task clears its own handle when it ends.
    startTask = {};
    // Until that task has emptied its handle, hasRunningTasks() stays true and a new start is
    // refused.
    stopTask.cancel();
    // Comes before closeSessionClient(), because stopSessionRecording() tells the pipeline whether
    // a session client exists, and the member is empty once that client is closed.
    stopSessionRecording();
    closeSessionClient();
    endSession();
}

void DictationController::fail(const QString &message, std::optional<QString> localizationKey)
{
    // A start still under way stops at its next wait, whatever it waits for: its session is over.
    // A failure reported from inside the start or the stop task returns right after, and the stop
    // task ends on its own.
    startTask = {};
    stopTask.detach();

    Q_EMIT audioDeviceNoticeDismissed();
    // Needs the session's id, so it has to run before clearSession() ends the session in the
    // coordinator.
    resetAskExchange(currentSessionID());
    stopSessionRecording();
    m_state.setAudioLevel(0);
    activeFailureLocalizationKey = std::move(localizationKey);
    m_state.setPhase(DictationPhase::failed(message));
    Q_EMIT voiceBarVisibilityRequested(true);

    // endSession() would not do here: it goes to idle, hides the voice bar and drops the
    // localization key set above. The session is over at once and only the failed phase stays for
    // its 2800 ms, so a new press may already start during them.
    clearSession();
    m_state.setTranscript({});
    closeSessionClient();
    scheduleIdleReset(failureDisplayDuration);
}

// A finishing session is left to its own end, and a start that has not yet reached connecting is
// not failed either. The message is passed without a localization key, so a language change leaves
// its text as it is.
bool DictationController::failRunningSession(const QString &message)
{
    switch (m_state.phase().kind()) {
    case DictationPhase::Kind::connecting:
    case DictationPhase::Kind::listening:
        fail(message);
        return true;
    case DictationPhase::Kind::idle:
    case DictationPhase::Kind::finishing:
    case DictationPhase::Kind::inserted:
    case DictationPhase::Kind::failed:
        break;
    }
    return false;
}

void DictationController::handlePermissionsLost()
{
    cancelProvisionalRecording();
    // Only a busy Ask session is ended; a dictation goes on. cancel() by itself returns to idle
    // without a word, so fail() follows it to show the reason.
    if (m_state.sessionKind() == DictationSessionKind::askAnything && m_state.phase().isBusy()) {
        cancel();
        fail(L10n::string(u"ask.error.permissions"));
    }
}

void DictationController::relocalizeFailure()
{
    // The idle reset is not scheduled anew, so the translated text stays only for the time the
    // failure had left.
    if (activeFailureLocalizationKey && m_state.phase().kind() == DictationPhase::Kind::failed)
        m_state.setPhase(DictationPhase::failed(L10n::string(*activeFailureLocalizationKey)));
}

void DictationController::forgetHeldPress()
{
    gesture.pressStartedAt.reset();
    finishWhenListening = false;
}

void DictationController::terminate()
{
    // Set first because clientClosing() reads it: the clients stopped below are then closed at
    // once. From here on startSession() and mayBeginProvisionalRecording() refuse as well.
    isTerminating = true;
    // Has to precede the emptying of the stop task and clearSession(), while the finish in flight
    // and its session still exist.
    saveUnsavedEntry();
    idleReset.cancel();
    startTask = {};
    stopTask = {};
    activeFailureLocalizationKey.reset();
    stopSessionRecording();
    clearSession();
    m_state.setTranscript({});
    closeSessionClient();
    endedRecordings.settle(quitRecordingLimit);
}

bool DictationController::hasRunningTasks() const
{
    // provisionalStartTask is left out on purpose of the rule: if it counted, the routed press
    // that follows a provisional one would be taken for a toggle and never start its session.
    return !startTask.id().isNull() || !stopTask.id().isNull();
}

bool DictationController::hasActivity() const
{
    return m_state.phase().isBusy() || hasRunningTasks() || services.sessions->snapshot()
        || pipeline.startup();
}

bool DictationController::canChangeSettings() const
{
    // Even a provisional recording start-up, before any session claimed it, counts.
    return !isTerminating && !conditions.accountDeletionOpen && !hasActivity()
        && !m_state.askConsentPresented();
}

TextProcessingConfiguration DictationController::textProcessingConfiguration(
    ShortcutAction action) const
{
    TextProcessingConfiguration configuration = conditions.textProcessing;
    // Overwrites whatever the conditions hold, so the flag is true for the translation shortcut
    // alone and false for a dictation and an Ask session.
    configuration.translationEnabled = action == ShortcutAction::translation;
    return configuration;
}

void DictationController::stopSessionRecording()
{
    forgetHeldPress();
    // A look at the device list still under way could go on to prepare a recording after this
    // stop, so it is cancelled together with its claim.
    provisionalStartTask = {};
    provisionalClaim.reset();
    // A session client is the start-up's own client; it is closed with its session.
    pipeline.stop(client != nullptr, clientClosing());
}

void DictationController::clearSession()
{
    // The session ends before the activity is reported, so that listeners see it gone. Phase,
    // transcript and audio level are left to the callers, because fail() keeps its failed phase on
    // screen while terminate() sets no phase at all.
    services.sessions->end();
    reportActivity();
    m_state.setSessionKind(DictationSessionKind::dictation);
    insertionTarget.reset();
    insertionApplicationName.reset();
    secureTargetRefused = false;
    m_state.setActiveTranslationTarget(std::nullopt);
    m_state.setProcessingStep(std::nullopt);
}

void DictationController::endSession()
{
    resetAskExchange(currentSessionID());
    stopSessionRecording();
    showIdle();
}

std::optional<QUuid> DictationController::currentSessionID() const
{
    const auto &snapshot = services.sessions->snapshot();
    return snapshot ? std::optional(snapshot->id) : std::nullopt;
}

void DictationController::resetAskExchange(const std::optional<QUuid> &sessionID)
{
    // Without a current session the id is empty and the exchange stays. An answer handed to the
    // panel therefore survives a later idle reset, and a dictation leaves alone an exchange that
    // another session began.
    if (services.askSession && sessionID && services.askSession->id() == sessionID)
        services.askSession->reset();
}

void DictationController::handOffToAskPanel(const QUuid &sessionID)
{
    if (!isCurrent(sessionID))
        return;
    Q_EMIT audioDeviceNoticeDismissed();
    // The same steps as endSession() except for resetAskExchange(), which would wipe the very
    // outcome the panel is about to show.
    stopSessionRecording();
    showIdle();
    Q_EMIT askResultVisibilityRequested(true);
}

void DictationController::showIdle()
{
    activeFailureLocalizationKey.reset();
    clearSession();
    m_state.setTranscript({});
    m_state.setAudioLevel(0);
    m_state.setPhase(DictationPhase::idle());
    Q_EMIT voiceBarVisibilityRequested(false);
}

void DictationController::scheduleIdleReset(std::chrono::nanoseconds delay)
{
    idleReset.schedule(delay, [this] {
        // A newer session owns the phase now.
        if (m_state.phase().isBusy() || services.sessions->snapshot())
            return;
        endSession();
    });
}

bool DictationController::isCurrent(const QUuid &sessionID) const
{
    return services.sessions->isCurrent(sessionID);
}

void DictationController::closeSessionClient()
{
    // The member is emptied before the closing begins, so anything called back from it no longer
    // finds a session client.
    closeRealtimeClient(std::exchange(client, nullptr), clientClosing());
}

ClientClosing DictationController::clientClosing() const
{
    // Termination runs outside the clients' signals, while the event loop still runs.
    return isTerminating ? ClientClosing::now : ClientClosing::later;
}

void DictationController::publishAudioLevel(const QUuid &startupID, double level)
{
    // No level for a provisional start-up, while connecting, or once the start-up is gone.
    const auto &startup = pipeline.startup();
    if (!startup || startup->id != startupID || !startup->sessionID
        || !services.sessions->isCurrent(*startup->sessionID)
        || m_state.phase().kind() != DictationPhase::Kind::listening)
        return;
    m_state.setAudioLevel(level);
}

bool DictationController::statusMenuActionsAllowed() const
{
    return !isTerminating && !conditions.accountDeletionOpen && !conditions.recordingShortcut
        && !m_state.askConsentPresented() && !isApplyingAskResult()
        && m_state.phase().kind() != DictationPhase::Kind::finishing
        && !hasProvisionalRecordingStartup();
}

StatusMenuState DictationController::statusMenuState() const
{
    const auto &snapshot = services.sessions->snapshot();
    const DictationPhase &phase = m_state.phase();
    // startSession() begins a session without touching m_state, so the snapshot is the first to
    // know its kind and translation; the observed state only stands in when there is no snapshot.
    const DictationSessionKind kind = snapshot ? snapshot->kind
        : isApplyingAskResult()                ? DictationSessionKind::askAnything
                                               : m_state.sessionKind();
    const bool translating = snapshot ? snapshot->configuration.translationEnabled
                                      : m_state.activeTranslationTarget().has_value();
    // There are two rows and a session takes one of them. A translating dictation gives 1; a plain
    // dictation gives 0, and so does an Ask session, which has no row of its own and borrows the
    // first.
    const qsizetype sessionRow = translating && kind == DictationSessionKind::dictation ? 1 : 0;
    const bool busy
        = hasRunningTasks() || isApplyingAskResult() || hasProvisionalRecordingStartup();
    const bool allowed = statusMenuActionsAllowed();
    const bool canStart = allowed && canChangeSettings();

    const std::array rows {ShortcutAction::dictation, ShortcutAction::translation};
    StatusMenuState state;
    for (qsizetype index = 0; index < qsizetype(rows.size()); ++index) {
        const ShortcutAction rowAction = rows[index];
        const QString startTitle = rowAction == ShortcutAction::dictation
            ? u"menu.status.start_dictation"_s
            : u"menu.status.start_translation"_s;

        if (!snapshot && !phase.isBusy() && !busy) {
            state.items.append({startTitle, rowAction,
                canStart ? std::optional(StatusMenuAction::start(rowAction)) : std::nullopt});
            continue;
        }
        // While a translation is listening, for example, row 0 keeps its start title without an
        // action, and row 1 reads as finishing the translation and carries the session's id.
        if (index != sessionRow) {
            state.items.append({startTitle, rowAction, std::nullopt});
            continue;
        }

        const bool asking = kind == DictationSessionKind::askAnything;
        StatusMenuRecordingItem item {
            {}, asking ? ShortcutAction::askAnything : rowAction, std::nullopt};
        // Also covers work without a session, such as an Ask answer being written back or a
        // provisional recording. The item keeps its empty action, so a click on it does nothing.
        if (phase.kind() == DictationPhase::Kind::finishing || !snapshot) {
            item.titleKey = u"menu.status.processing"_s;
        } else if (phase.kind() == DictationPhase::Kind::listening) {
            item.titleKey = asking ? u"ask.menu.finish"_s
                : translating      ? u"menu.status.finish_translation"_s
                                   : u"menu.status.end_dictation"_s;
            if (allowed)
                item.action = StatusMenuAction::finish(snapshot->id);
        } else {
            // Whatever is left has a session that is neither listening nor finishing, which
            // includes a start that has not shown connecting yet.
            item.titleKey = u"menu.status.cancel_start"_s;
            if (allowed)
                item.action = StatusMenuAction::cancel(snapshot->id);
        }
        state.items.append(item);
    }
    return state;
}

void DictationController::performStatusMenuAction(const StatusMenuAction &action)
{
    // Finish and cancel actions carry the id of their session, so a click in a menu drawn for an
    // earlier session matches nothing in the fresh state. A row without an action never matches.
    const auto state = statusMenuState();
    const bool offered = std::any_of(state.items.cbegin(), state.items.cend(),
        [&action](const StatusMenuRecordingItem &item) { return item.action == action; });
    if (!offered)
        return;

    // No key release belongs to a click. Forgetting the press time keeps a shortcut key still held
    // down from finishing the session when it is let go.
    gesture.pressStartedAt.reset();
    switch (action.kind) {
    case StatusMenuAction::Kind::start:
        finishWhenListening = false;
        startSession(action.shortcutAction, true);
        break;
    case StatusMenuAction::Kind::cancel:
        cancel();
        break;
    case StatusMenuAction::Kind::finish:
        finish();
        break;
    }
}

} // namespace Quillo
