/*
 * Ties the dictation road, the account flows, the audio notices and the platform services
 * together. The constructor loads the first values and connects the signals, start() sets the
 * services going, and prepareForTermination() stops them in a set order. Changes of account,
 * deletion, permissions and preferences are pushed to the road, and the road's requests come back
 * as signals that the model answers or passes on. A poll keeps the permissions current and with
 * them the audio pre-warming and the hot keys. hasStarted and isTerminating decide what a refresh
 * or a late callback may still do.
 */
#include "App/AppModel.h"

#include "Ask/Exchange/AskSession.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Audio/DictationAudioCapturing.h"
#include "Audio/Speech/SpeechSessionLeaseManaging.h"
#include "Backend/AsyncTokenStore.h"
#include "Dictation/HotKeys/HotKeyMonitoring.h"
#include "Localization/L10n.h"
#include "Platform/PrivacySettingsOpening.h"
#include "Support/Log.h"
#include "Support/Publish.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <QPointer>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

// Bounds how late a permission change made outside the program is noticed: two refreshes a second.
constexpr std::chrono::nanoseconds permissionPollInterval = 500ms;

} // namespace

// The parameter is already moved from when the later members are built, hence `this->services`
// throughout. Members are built in the order the class declares them, so `account` exists before
// `deletion`, which takes it. The hooks capture `this` and read members built later (the account's
// hook reads `deletion`), so no flow may call its hooks from its own constructor.
AppModel::AppModel(Services services, QObject *parent)
    : QObject(parent)
    , services(std::move(services))
    , m_dictation(*this->services.dictation)
    , notices(this->services.audioCapture, this->services.inputDevices, noticeHooks(),
          *this->services.clock)
    , account({this->services.asyncKeychain, this->services.accountClient,
                  this->services.browserAuthentication, this->services.historyStore,
                  this->services.vocabularyStore, this->services.speechLeaseManager,
                  this->services.networkReachability, this->services.clock},
          accountHooks())
    , deletion(
          {this->services.asyncKeychain, this->services.accountClient, this->services.historyStore,
              this->services.vocabularyStore, this->services.clock},
          account, deletionHooks())
{
    m_preferences = this->services.preferencesStore->load(m_dictation.askAnythingEnabled());
    // Has to come before the first localized text, which start() may already need for its
    // device-monitoring notice.
    L10n::setInterfaceLanguage(m_preferences.interfaceLanguage);
    // Assigned without a signal, since nobody can be connected to a model still under
    // construction; connectDictation() pushes the value to the road.
    m_permissions = this->services.permissionAccess.current();

    // A stored choice whose device is not connected leaves capture on the system default.
    const auto device = this->services.inputDevices->selectedDevice();
    this->services.audioCapture->updatePreferredInputDevice(
        device ? std::optional<AudioDeviceID>(device->id) : std::nullopt);

    forwardCollaboratorSignals();
    // Runs last because it ends by pushing the conditions and noting whether settings are
    // editable, both of which depend on the values loaded above.
    connectDictation();
}

// Members go in reverse order of declaration, so the deletion flow is destroyed before the account
// flow it works with, and both before the services.
AppModel::~AppModel() = default;

AccountSessionFlow::Hooks AppModel::accountHooks()
{
    // The recording start-up is asked for separately, so it blocks an account change even while
    // the phase does not count as busy. A deletion blocks in every state but idle.
    return {
        .isBusyElsewhere =
            [this] {
                return m_dictation.recording().startup() || dictationState().phase().isBusy()
                    || deletion.state().kind() != QuilloAccountDeletionState::Kind::idle;
            },
    };
}

AccountDeletionFlow::Hooks AppModel::deletionHooks()
{
    // The deletion flow gets the same gate as the settings commands, so the two cannot disagree
    // about what counts as busy.
    return {
        .canChangeSettings = [this] { return canChangeSettings(); },
    };
}

AudioNotices::Hooks AppModel::noticeHooks()
{
    // The two answers are not opposites: in the finishing phase both are false.
    return {
        .isListening
        = [this] { return dictationState().phase().kind() == DictationPhase::Kind::listening; },
        .isIdle = [this] { return dictationState().phase().kind() == DictationPhase::Kind::idle; },
    };
}

void AppModel::forwardCollaboratorSignals()
{
    // The microphone notice belongs to the listening session.
    connect(&dictationState(), &DictationState::phaseChanged, this, [this] {
        if (dictationState().phase().kind() != DictationPhase::Kind::listening)
            notices.clearMicrophoneSourceNotice();
    });

    // Losing the session drops only a provisional recording through this connection; the path for
    // a refused speech lease cancels the dictation itself.
    connect(&account, &AccountSessionFlow::signedOut, &m_dictation,
        &DictationController::cancelProvisionalRecording);
    connect(&account, &AccountSessionFlow::messageReported, this, &AppModel::setSettingsMessage);
    connect(&deletion, &AccountDeletionFlow::messageReported, this, &AppModel::setSettingsMessage);

    connect(
        &notices, &AudioNotices::voiceBarVisibilityRequested, this, &AppModel::setVoiceBarVisible);
}

void AppModel::connectDictation()
{
    connect(&m_dictation, &DictationController::permissionsRefreshRequested, this,
        &AppModel::refreshPermissions);
    connect(&m_dictation, &DictationController::settingsRequested, this,
        [this](SettingsDestination destination) { Q_EMIT settingsRequested(destination); });
    connect(&m_dictation, &DictationController::unauthorized, &account,
        &AccountSessionFlow::handleUnauthorized);
    connect(&m_dictation, &DictationController::microphoneSourceNoticeRequested, this, [this] {
        if (!isTerminating)
            notices.showMicrophoneSourceNotice();
    });
    connect(&m_dictation, &DictationController::audioDeviceNoticeDismissed, &notices,
        &AudioNotices::clearAudioDeviceNotice);
    // The voice bar outlives an idle session only while it shows an audio-device notice.
    connect(&m_dictation, &DictationController::voiceBarVisibilityRequested, this,
        [this](bool visible) {
            setVoiceBarVisible(visible || notices.audioDeviceNotice().has_value());
        });
    connect(&m_dictation, &DictationController::sessionStarted, this, &AppModel::dictationStarted);
    connect(&m_dictation, &DictationController::transcriptRequiresCopy, this,
        &AppModel::transcriptRequiresCopy);
    connect(&m_dictation, &DictationController::historySaveSettled, this,
        &AppModel::historySaveSettled);
    connect(&m_dictation, &DictationController::askConsentRequested, this,
        &AppModel::askConsentRequested);
    connect(&m_dictation, &DictationController::askResultVisibilityRequested, this,
        &AppModel::askResultVisibilityRequested);
    // The model can be built without an Ask session, so everything that concerns write-back is
    // connected only when there is one. The direct call at the end gives the session its first
    // answer, as the signals report only later changes.
    if (services.askSession) {
        connect(&m_dictation, &DictationController::activityChanged, this,
            &AppModel::updateAskWriteBack);
        for (const auto changed : {&DictationState::phaseChanged,
                 &DictationState::sessionKindChanged, &DictationState::askConsentPresentedChanged})
            connect(&dictationState(), changed, this, &AppModel::updateAskWriteBack);
        updateAskWriteBack();
    }

    // What the road must know, pushed whenever it changes.
    connect(
        &account, &AccountSessionFlow::statusChanged, this, &AppModel::updateDictationConditions);
    connect(&account, &AccountSessionFlow::verifyingChanged, this,
        &AppModel::updateDictationConditions);
    connect(
        &deletion, &AccountDeletionFlow::stateChanged, this, &AppModel::updateDictationConditions);
    for (const auto changed : {&AppModel::permissionsChanged, &AppModel::preferencesChanged})
        connect(this, changed, this, &AppModel::updateDictationConditions);
    // The signals above tell only of changes, so without this first push the road would not learn
    // the values loaded by the constructor.
    updateDictationConditions();

    // Whether settings may change follows each of its parts; a task's end is told only by
    // activityChanged, after the phase has already gone back to idle.
    for (const auto changed :
        {&DictationState::phaseChanged, &DictationState::askConsentPresentedChanged})
        connect(&dictationState(), changed, this, &AppModel::publishSettingsEditability);
    connect(&m_dictation, &DictationController::activityChanged, this,
        &AppModel::publishSettingsEditability);
    connect(
        &deletion, &AccountDeletionFlow::stateChanged, this, &AppModel::publishSettingsEditability);
    if (services.askSession)
        connect(services.askSession.get(), &AskSession::isApplyingChanged, this,
            &AppModel::publishSettingsEditability);
    // Sets the baseline silently; publishSettingsEditability() compares with it, so the first
    // signal marks a real difference.
    settingsEditable = canChangeSettings();
}

void AppModel::start()
{
    if (hasStarted || isTerminating)
        return;
    // Must be set before refreshPermissions() below, which neither pre-warms the audio nor touches
    // the hot keys while this is false.
    hasStarted = true;

    // Installed before monitoring starts, so that the earliest route change already finds its
    // handler.
    installServiceCallbacks();
    // A failure here is not fatal: the user gets a notice, and the account restore and the
    // permission poll still start.
    if (!services.inputDevices->startMonitoring())
        notices.showAudioDeviceNotice(L10n::string(u"error.audio.device_monitoring_failed"));
    refreshPermissions();
    account.restore();
    startPermissionMonitor();
}

void AppModel::installServiceCallbacks()
{
    const QPointer<AppModel> self(this);

    connect(
        services.speechLeaseManager.get(), &SpeechSessionLeaseManaging::unauthorized, this, [this] {
            if (isTerminating)
                return;
            // A refused speech lease ends the dictation before the account is signed out. A
            // refusal from the vocabulary store, below, goes straight to the account.
            m_dictation.cancel();
            account.handleUnauthorized();
        });

    connect(services.vocabularyStore.get(), &VocabularySessionUpdating::unauthorized, this, [this] {
        if (!isTerminating)
            account.handleUnauthorized();
    });

    // The device manager is stopped at termination, and `self` guards what runs after the model
    // went.
    services.inputDevices->setOnRouteChange([self](const AudioInputRouteChange &change) {
        if (self)
            self->handleAudioRouteChange(change);
    });
}

void AppModel::prepareForTermination()
{
    // Set first, so that the guards in refreshPermissions(), the service callbacks and the notice
    // request already hold while the rest is being stopped.
    isTerminating = true;

    // Disconnected before invalidate(), so that nothing reported during it can sign the user out.
    // The vocabulary store is treated the same way before its session is taken away.
    disconnect(services.speechLeaseManager.get(), &SpeechSessionLeaseManaging::unauthorized, this,
        nullptr);
    services.speechLeaseManager->invalidate();
    disconnect(
        services.vocabularyStore.get(), &VocabularySessionUpdating::unauthorized, this, nullptr);
    services.vocabularyStore->updateSession(std::nullopt);

    // This does not open the way for a second start(), which isTerminating still refuses.
    hasStarted = false;
    // Destroying the alarm ends the poll.
    permissionMonitor.reset();
    deletion.terminate();
    account.terminate();
    // The delegate hides the panels itself, so the voice bar is not asked to.
    notices.reset();

    services.inputDevices->stopMonitoring();
    services.inputDevices->setOnRouteChange({});
    m_dictation.terminate();
    if (services.askSession) {
        services.askSession->reset();
        updateAskWriteBack();
    }
    // Capture shuts down only after the road and the Ask session have been ended, so that no
    // session still depends on it.
    services.audioCapture->shutdown();
    services.hotKeyMonitor->setEnabled(false);
    publishSettingsEditability();
}

void AppModel::setVoiceBarVisible(bool visible)
{
    Q_EMIT voiceBarVisibilityRequested(visible);
}

void AppModel::refreshPermissions()
{
    if (isTerminating)
        return;

    const DictationPermissions permissions = services.permissionAccess.current();
    publish(*this, m_permissions, permissions, &AppModel::permissionsChanged);

    const bool microphoneGranted = permissions.microphone == MicrophonePermission::granted;
    // Called on every refresh that finds a permission missing, not just on the one that notices
    // the loss. While the poll runs that means every 500 ms, so the road's handler must tolerate
    // repeats.
    if (!permissions.accessibilityGranted || !microphoneGranted)
        m_dictation.handlePermissionsLost();

    if (!hasStarted)
        return;

    if (microphoneGranted)
        prewarmAudio();
    // The hot keys depend on Accessibility alone. With Accessibility granted and the microphone
    // denied, the audio is not pre-warmed but the monitor is still on, unless a shortcut is being
    // recorded.
    services.hotKeyMonitor->setEnabled(permissions.accessibilityGranted && !shortcutRecording);
}

void AppModel::prewarmAudio()
{
    auto &capture = *services.audioCapture;
    // The poll comes through here twice a second; this check keeps it from preparing an engine
    // that is already running or prepared.
    if (capture.isRunning() || capture.isPrepared())
        return;
    const auto startedAt = services.clock->uptime();
    // A failure stays silent: the service is still unprepared, so the next refresh tries again.
    if (capture.prepare())
        return;
    Log::info(LogCategory::performance,
        LogLine(u"audio_prewarm")
            .field(u"duration_ms", wholeMilliseconds(services.clock->uptime() - startedAt)));
}

std::optional<SettingsDestination> AppModel::firstMissingRequirement() const
{
    // The order sets the priority: with the microphone denied and nobody signed in, the answer is
    // the microphone. A permission still unknown counts as missing, and so does an account that is
    // expired or being restored.
    if (!m_permissions.accessibilityGranted)
        return SettingsDestination::accessibility;
    if (m_permissions.microphone != MicrophonePermission::granted)
        return SettingsDestination::microphone;
    if (account.status() != QuilloAccountStatus::signedIn)
        return SettingsDestination::account;
    return std::nullopt;
}

QCoro::Task<> AppModel::permissionsAnswered()
{
    // The model may be destroyed while the coroutine is suspended, so it is reached through this
    // pointer afterwards. Without a function to wait for, the refresh follows at once.
    const QPointer<AppModel> self(this);
    // A copy: the wait's state lives in this frame.
    if (const auto answered = services.permissionAccess.accessibilityAnswered)
        co_await answered();
    if (self)
        self->refreshPermissions();
}

// One repeating alarm for the whole poll, rather than a new timer for every period: the poll is
// all this program does while it waits, and the probes answer from state they keep. While
// Accessibility is not granted, each period also has the platform read it again: a desktop that
// was slow to answer at launch is asked until it answers, and its answer reaches a later refresh.
void AppModel::startPermissionMonitor()
{
    permissionMonitor = services.clock->wakeEvery(permissionPollInterval, [this] {
        if (!m_permissions.accessibilityGranted && services.permissionAccess.readAccessibilityAgain)
            services.permissionAccess.readAccessibilityAgain();
        refreshPermissions();
    });
}

QCoro::Task<> AppModel::requestMicrophoneAccess()
{
    const QPointer<AppModel> self(this);
    // Once granted, neither branch applies and only the refresh runs.
    if (m_permissions.microphone == MicrophonePermission::unknown) {
        // A copy, so that the request's state lives in this frame while the user answers.
        const auto request = services.permissionAccess.requestMicrophone;
        co_await request();
        if (!self)
            co_return;
    } else if (m_permissions.microphone == MicrophonePermission::denied) {
        // Nothing here waits for what the user then chooses; the permission poll picks that up.
        services.privacySettings->openPrivacySettings(u"Privacy_Microphone"_s);
    }
    refreshPermissions();
}

void AppModel::handleAudioRouteChange(const AudioInputRouteChange &change)
{
    auto &capture = *services.audioCapture;
    // Read before the device is switched, because switching may alter it. It decides later whether
    // the source notice is shown and which error text is used.
    const bool wasRunning = capture.isRunning();
    // The last level came from the previous input, so it must not linger in the views.
    m_dictation.state().setAudioLevel(0);

    // Only a newly selected device is passed on. Any other kind of change, a removal included,
    // gives none and so puts capture back on the system default.
    const auto preferred = change.kind == AudioInputRouteChange::Kind::selectedDeviceChanged
        ? change.deviceID
        : std::nullopt;
    auto failure = capture.setPreferredInputDevice(preferred);
    // Capture may accept the switch although the change reports no device at all. That too counts
    // as a failure, so unplugging the only microphone leads to the error path rather than to the
    // removal notice.
    if (!failure && !change.reportedDeviceID())
        failure = AudioCaptureError::unavailableInput();

    // Gets an idle engine ready for the next press. It is skipped if capture ran before the change
    // or runs now, without the microphone permission, and while a session is finishing. A failure
    // to prepare is then handled like a failed switch.
    if (!failure && !wasRunning && m_permissions.microphone == MicrophonePermission::granted
        && dictationState().phase().kind() != DictationPhase::Kind::finishing
        && !capture.isRunning() && !capture.isPrepared())
        failure = capture.prepare();

    if (!failure) {
        if (change.kind == AudioInputRouteChange::Kind::selectedDeviceRemoved) {
            // A missing name and an empty one both select the text without a name, so the notice
            // never shows a gap.
            const QString notice = change.name && !change.name->isEmpty()
                ? L10n::format(u"audio.notice.selected_device_removed", {*change.name})
                : L10n::string(u"audio.notice.selected_device_removed_unknown");
            setSettingsMessage(notice, false);
            notices.showAudioDeviceNotice(notice);
        }
        // Only a capture that was running has a listener to tell about its new source.
        if (wasRunning && !isTerminating)
            notices.showMicrophoneSourceNotice();
        return;
    }

    // The next press starts afresh; nothing to tell the user.
    if (m_dictation.hasProvisionalRecordingStartup()) {
        m_dictation.cancelProvisionalRecording();
        return;
    }

    // The text depends on the state before the switch: a capture that was running failed to
    // resume, an idle one merely failed to change.
    const auto key = wasRunning ? u"error.audio.device_change_resume_failed"
                                : u"error.audio.device_change_failed";
    const QString message = L10n::format(key, {localizedDescription(*failure)});
    setSettingsMessage(message, false);
    // A running session takes the message and fails with it. When there was none to fail, the
    // voice bar shows it as a notice, so the message appears there just once.
    if (!m_dictation.failRunningSession(message))
        notices.showAudioDeviceNotice(message);
}

void AppModel::finishDictationFromVoiceBar()
{
    if (shortcutRecording || dictationState().askConsentPresented()
        || (services.askSession && services.askSession->isApplying()))
        return;
    // Comes after the checks above, so a refused click leaves the held press as it was and its
    // release still counts.
    m_dictation.forgetHeldPress();
    m_dictation.finish();
}

} // namespace Quillo
