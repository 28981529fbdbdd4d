/*
 * Routes shortcut presses and releases and status menu choices to startDictation, finishDictation
 * or cancelDictation, and computes what the status menu offers. The decisions rest on shared
 * state: the phase, the start and stop tasks, the session snapshot and a possible provisional
 * recording. A press leaves its time in shortcutGesture for the matching release to judge. A menu
 * choice is checked against a newly computed menu before it is carried out.
 */
#include "App/AppModel.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/RecordingStartupContext.h"

using namespace Qt::StringLiterals;

namespace Quillo {

// Both key handlers ask this first, so an ignored event leaves the gesture state as it was.
bool AppModel::ignoresShortcutEvent(ShortcutAction action) const
{
    return (action == ShortcutAction::askAnything && !askAnythingEnabled) || shortcutRecording
        || m_askConsentPresented;
}

// A press starts a dictation only when nothing is under way. Otherwise it acts on the running
// session, and the stored press time is cleared so that its release is not measured as the end of
// a hold.
void AppModel::handleShortcutPressed(ShortcutAction action, double timestamp)
{
    if (ignoresShortcutEvent(action))
        return;

    // A task with a non-null id is still in flight. The phase alone is not enough, since a start
    // or stop may be pending while the phase is not busy.
    const bool tasksRunning = !startTask.id().isNull() || !stopTask.id().isNull();
    if (!m_phase.isBusy() && !tasksRunning) {
        shortcutGesture.pressStartedAt = timestamp;
        finishWhenListening = false;
        startDictation(action);
        return;
    }

    // Whatever the running session's action, a routed press toggles it.
    shortcutGesture.pressStartedAt.reset();
    // A session that is still connecting has nothing to finish and is cancelled; a listening one
    // is finished. In any other phase, such as finishing, the press has no effect.
    switch (m_phase.kind()) {
    case DictationPhase::Kind::connecting:
        cancelDictation();
        break;
    case DictationPhase::Kind::listening:
        finishDictation();
        break;
    default:
        break;
    }
}

void AppModel::handleShortcutReleased(ShortcutAction action, double timestamp)
{
    if (ignoresShortcutEvent(action))
        return;

    // The start task is passed along because the key may be released before listening has begun.
    // The wish to finish is then kept in finishWhenListening, which every new start clears.
    switch (shortcutGesture.handleRelease(m_phase, !startTask.id().isNull(), timestamp)) {
    case ShortcutGestureDecision::finishNow:
        finishDictation();
        break;
    case ShortcutGestureDecision::finishWhenListening:
        finishWhenListening = true;
        break;
    case ShortcutGestureDecision::none:
        break;
    }
}

// Prepares a recording before any session exists. It does nothing if a startup is already there,
// if a session or task is active, or if sign-in or a permission is missing; no message is shown,
// as the user has not yet asked for a dictation.
void AppModel::beginProvisionalRecording()
{
    if (recordingStartup || shortcutRecording || isTerminating || m_askConsentPresented)
        return;
    if (!startTask.id().isNull() || !stopTask.id().isNull() || services.sessions->snapshot()
        || m_phase.isBusy())
        return;
    if (m_accountStatus != QuilloAccountStatus::signedIn || !m_accessibilityGranted
        || m_microphonePermission != MicrophonePermission::granted)
        return;
    // The device list is refreshed first, so that the check sees a microphone that was just
    // plugged in or removed.
    services.inputDevices->refresh();
    if (!services.inputDevices->hasUsableInput())
        return;

    // Inserted and failed are end states that may still be on show; the old session is closed
    // before a new startup takes over.
    if (m_phase.kind() == DictationPhase::Kind::inserted
        || m_phase.kind() == DictationPhase::Kind::failed)
        endDictationSession();
    feedbackTask = {};
    feedbackID.reset();
    prepareRecordingStartup(std::nullopt);
}

void AppModel::startDictation(ShortcutAction action, std::function<void()>)
{
    // Every refusal also ends a provisional recording that this start would have claimed.
    if (action == ShortcutAction::askAnything && !askAnythingEnabled) {
        cancelRecordingStartup();
        return;
    }
    // The provisional recording ends before the account page is requested, so the microphone is
    // not held while the user signs in.
    if (m_accountStatus != QuilloAccountStatus::signedIn) {
        cancelRecordingStartup();
        if (onOpenSettings)
            onOpenSettings(SettingsDestination::account);
        return;
    }
    // The session itself (its configuration, the start task and the staged start) comes with
    // the dictation road; until then every start ends as a refusal.
    cancelRecordingStartup();
}

void AppModel::finishDictation() { }

// A startup stays provisional until it is given a session id.
bool AppModel::hasProvisionalRecordingStartup() const
{
    return recordingStartup && !recordingStartup->sessionID;
}

bool AppModel::statusMenuActionsAllowed() const
{
    return !isTerminating && !shortcutRecording && !m_askConsentPresented
        && m_phase.kind() != DictationPhase::Kind::finishing && !hasProvisionalRecordingStartup();
}

// Builds two rows, dictation and translation. When idle both offer a start; otherwise one row
// stands for the running session and the other is shown without an action.
StatusMenuState AppModel::statusMenuState() const
{
    // The snapshot is preferred. The model's own fields fill in when it is absent but the phase or
    // a task still shows work.
    const auto &snapshot = services.sessions->snapshot();
    const DictationSessionKind kind = snapshot ? snapshot->kind : m_sessionKind;
    const bool translating = snapshot ? snapshot->configuration.translationEnabled
                                      : m_activeTranslationTarget.has_value();
    // Only a dictation with translation takes row 1. An Ask session stays in row 0 even if its
    // configuration has translation enabled.
    const qsizetype sessionRow = translating && kind == DictationSessionKind::dictation ? 1 : 0;
    const bool busy
        = !startTask.id().isNull() || !stopTask.id().isNull() || hasProvisionalRecordingStartup();
    const bool allowed = statusMenuActionsAllowed();
    const bool canStart = allowed && canChangeSettings();

    const std::array rows {ShortcutAction::dictation, ShortcutAction::translation};
    StatusMenuState state;
    for (qsizetype index = 0; index < qsizetype(rows.size()); ++index) {
        const ShortcutAction rowAction = rows[index];
        const QString startTitle = rowAction == ShortcutAction::dictation
            ? u"menu.status.start_dictation"_s
            : u"menu.status.start_translation"_s;

        if (!snapshot && !m_phase.isBusy() && !busy) {
            state.items.append({startTitle, rowAction,
                canStart ? std::optional(StatusMenuAction::start(rowAction)) : std::nullopt});
            continue;
        }
        if (index != sessionRow) {
            state.items.append({startTitle, rowAction, std::nullopt});
            continue;
        }

        const bool asking = kind == DictationSessionKind::askAnything;
        StatusMenuRecordingItem item {
            {}, asking ? ShortcutAction::askAnything : rowAction, std::nullopt};
        // Without a snapshot there is no session id to finish or cancel, so the row only reports
        // processing, as it does in the finishing phase.
        if (m_phase.kind() == DictationPhase::Kind::finishing || !snapshot) {
            item.titleKey = u"menu.status.processing"_s;
        } else if (m_phase.kind() == DictationPhase::Kind::listening) {
            item.titleKey = asking ? u"ask.menu.finish"_s
                : translating      ? u"menu.status.finish_translation"_s
                                   : u"menu.status.end_dictation"_s;
            if (allowed)
                item.action = StatusMenuAction::finish(snapshot->id);
        } else {
            item.titleKey = u"menu.status.cancel_start"_s;
            if (allowed)
                item.action = StatusMenuAction::cancel(snapshot->id);
        }
        state.items.append(item);
    }
    return state;
}

// The menu may have been open while the state moved on, so the action must still be among those
// offered now. Rows without an action match nothing.
void AppModel::performStatusMenuAction(
    const StatusMenuAction &action, std::function<void()> prepare)
{
    const auto state = statusMenuState();
    const bool offered = std::any_of(state.items.cbegin(), state.items.cend(),
        [&action](const StatusMenuRecordingItem &item) { return item.action == action; });
    if (!offered)
        return;

    // The menu takes over from a shortcut that may still be held; its later release must not be
    // timed against the old press.
    shortcutGesture.pressStartedAt.reset();
    switch (action.kind) {
    case StatusMenuAction::Kind::start:
        finishWhenListening = false;
        startDictation(action.shortcutAction, std::move(prepare));
        break;
    case StatusMenuAction::Kind::cancel:
        cancelDictation();
        break;
    case StatusMenuAction::Kind::finish:
        finishDictation();
        break;
    }
}

} // namespace Quillo
