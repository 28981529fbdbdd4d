#include "App/AppModel.h"

#include "Audio/AudioInputDeviceManaging.h"
#include "Audio/DictationAudioCapturing.h"
#include "Audio/SpeechSessionLeaseManaging.h"
#include "Backend/AuthTokenStoring.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/HotKeyMonitoring.h"
#include "Localization/L10n.h"
#include "Platform/PrivacySettingsOpening.h"
#include "Support/Log.h"
#include "Support/Sleep.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds permissionPollInterval = 500ms;
constexpr std::chrono::nanoseconds audioDeviceNoticeDuration = 4s;

// Whole milliseconds, halves rounded away from zero.
qint64 roundedMilliseconds(std::chrono::nanoseconds duration)
{
    const auto nanoseconds = duration.count();
    const auto half = nanoseconds < 0 ? -500'000 : 500'000;
    return qint64((nanoseconds + half) / 1'000'000);
}

} // namespace

AppModel::AppModel(Services services, QObject *parent)
    : QObject(parent), services(std::move(services))
{
    auto &preferences = *this->services.preferencesStore;
    m_interfaceLanguage = preferences.loadInterfaceLanguage();
    L10n::setInterfaceLanguage(m_interfaceLanguage);
    m_shortcuts = preferences.loadActionShortcuts();
    m_pressAndHoldEnabled = preferences.loadPressAndHoldEnabled();
    shortcutGesture.pressAndHoldEnabled = m_pressAndHoldEnabled;
    m_audioCuesEnabled = preferences.loadAudioCuesEnabled();
    m_writingStyles = preferences.loadWritingStyles();
    m_removeTrailingPeriod = preferences.loadRemoveTrailingPeriod();
    m_translationTargetLanguage = preferences.loadTranslationTargetLanguage();
    m_systemAudioBehavior = preferences.loadSystemAudioBehavior();
    m_askConsentAccepted = preferences.loadAskAnythingDataConsent();

    m_accessibilityGranted = this->services.permissionAccess.accessibility();
    m_microphonePermission = this->services.permissionAccess.microphone();
    m_accountInitials = placeholderAccountInitials();

    // Optimistic until the restore at start verifies the session with the backend; a read
    // error counts as no token.
    const auto token = this->services.keychain->readAuthToken();
    if (token && token.value() && !token.value()->isEmpty())
        m_accountStatus = QuilloAccountStatus::signedIn;

    // A stored choice whose device is not connected leaves capture on the system default.
    const auto device = this->services.inputDevices->selectedDevice();
    this->services.audioCapture->updatePreferredInputDevice(
        device ? std::optional<AudioDeviceID>(device->id) : std::nullopt);
}

AppModel::~AppModel() = default;

void AppModel::start()
{
    if (hasStarted || isTerminating)
        return;
    hasStarted = true;

    installServiceCallbacks();
    if (!services.inputDevices->startMonitoring())
        showAudioDeviceNotice(L10n::string(u"error.audio.device_monitoring_failed"));
    refreshPermissions();
    restoreAccountSession();
    startPermissionMonitor();
}

void AppModel::installServiceCallbacks()
{
    const QPointer<AppModel> self(this);

    services.speechLeaseManager->setOnUnauthorized([self] {
        if (!self || self->isTerminating)
            return;
        self->cancelDictation();
        self->handleUnauthorized();
    });

    services.vocabularyStore->setOnUnauthorized([self] {
        if (self && !self->isTerminating)
            self->handleUnauthorized();
    });

    services.hotKeyMonitor->setCallbacks({
        .onProvisionalShortcutBegan =
            [self](double) {
                if (self)
                    self->beginProvisionalRecording();
            },
        .onProvisionalShortcutCancelled =
            [self] {
                if (self)
                    self->cancelRecordingStartup();
            },
        .onShortcutPressed =
            [self](ShortcutAction action, double timestamp) {
                if (self)
                    self->handleShortcutPressed(action, timestamp);
            },
        .onShortcutReleased =
            [self](ShortcutAction action, double timestamp) {
                if (self)
                    self->handleShortcutReleased(action, timestamp);
            },
        .onCancelPressed =
            [self] {
                if (self)
                    self->cancelDictation();
            },
    });

    services.inputDevices->setOnRouteChange([self](const AudioInputRouteChange &change) {
        if (self)
            self->handleAudioRouteChange(change);
    });
}

void AppModel::prepareForTermination()
{
    isTerminating = true;

    services.speechLeaseManager->setOnUnauthorized({});
    services.speechLeaseManager->invalidate();
    services.vocabularyStore->setOnUnauthorized({});
    services.vocabularyStore->updateSession(std::nullopt);

    clearMicrophoneSourceNotice();
    hasConfirmedMicrophone = false;
    lastMicrophoneIdentity.reset();

    if (onAskResultVisibilityChange)
        onAskResultVisibilityChange(false);
    hasStarted = false;

    services.sessions->end();
    feedbackTask = {};
    feedbackID.reset();
    recordingStartedAt.reset();
    activeFailureLocalizationKey.reset();
    shortcutGesture.pressStartedAt.reset();
    finishWhenListening = false;
    startTask = {};
    stopTask = {};
    accountTask = {};
    accountDeletionTask = {};
    accountDeletionTaskID.reset();
    publish(m_accountDeletionError, std::nullopt, &AppModel::accountDeletionErrorChanged);
    clearPendingAccountAuthentication();
    permissionMonitorTask = {};

    // The delegate hides the panels itself, so the voice bar is not asked to.
    audioDeviceNoticeTask = {};
    publish(m_audioDeviceNotice, std::nullopt, &AppModel::audioDeviceNoticeChanged);
    audioDeviceNoticeID.reset();

    services.inputDevices->stopMonitoring();
    services.inputDevices->setOnRouteChange({});
    stopRecordingStartup();
    services.audioCapture->shutdown();
    hotKeyIsMonitoring = services.hotKeyMonitor->setEnabled(false);

    auto closingClient = std::exchange(client, nullptr);
    clearSessionPresentation();
    publish(m_transcript, QString(), &AppModel::transcriptChanged);
    closeRealtimeClient(std::move(closingClient));
}

void AppModel::refreshPermissions()
{
    if (isTerminating)
        return;

    const bool accessibility = services.permissionAccess.accessibility();
    const MicrophonePermission microphone = services.permissionAccess.microphone();
    publish(m_accessibilityGranted, accessibility, &AppModel::accessibilityGrantedChanged);
    publish(m_microphonePermission, microphone, &AppModel::microphonePermissionChanged);

    const bool ready = accessibility && microphone == MicrophonePermission::granted;
    if (!ready)
        cancelRecordingStartup();
    // A dictation checks its permissions in its own stages; an Ask session relies on this.
    if (!ready && m_sessionKind == DictationSessionKind::askAnything && m_phase.isBusy()) {
        cancelDictation();
        failDictation(L10n::string(u"ask.error.permissions"));
    }

    if (!hasStarted)
        return;

    if (microphone == MicrophonePermission::granted)
        prewarmAudio();
    hotKeyIsMonitoring = services.hotKeyMonitor->setEnabled(accessibility && !shortcutRecording);
}

void AppModel::prewarmAudio()
{
    auto &capture = *services.audioCapture;
    if (capture.isRunning() || capture.isPrepared())
        return;
    const auto startedAt = services.clock->uptime();
    // A failure stays silent: the service is still unprepared, so the next refresh tries again.
    if (capture.prepare())
        return;
    Log::info(LogCategory::performance,
        LogLine(u"audio_prewarm")
            .field(u"duration_ms", roundedMilliseconds(services.clock->uptime() - startedAt)));
}

std::optional<SettingsDestination> AppModel::firstMissingRequirement() const
{
    if (!m_accessibilityGranted)
        return SettingsDestination::accessibility;
    if (m_microphonePermission != MicrophonePermission::granted)
        return SettingsDestination::microphone;
    if (m_accountStatus != QuilloAccountStatus::signedIn)
        return SettingsDestination::account;
    return std::nullopt;
}

void AppModel::startPermissionMonitor()
{
    permissionMonitorTask = TaskHandle::start(this, [](TaskTarget<AppModel> self) -> QCoro::Task<> {
        Clock &clock = *self->services.clock;
        while (self) {
            const auto outcome = co_await sleep(clock, permissionPollInterval, self.stopToken());
            if (outcome == SleepOutcome::cancelled || !self)
                co_return;
            self->refreshPermissions();
        }
    });
}

QCoro::Task<> AppModel::requestMicrophoneAccess()
{
    const QPointer<AppModel> self(this);
    if (m_microphonePermission == MicrophonePermission::unknown) {
        // A copy, so that the request's state lives in this frame while the user answers.
        const auto request = services.permissionAccess.requestMicrophone;
        co_await request();
        if (!self)
            co_return;
    } else if (m_microphonePermission == MicrophonePermission::denied) {
        services.privacySettings->openPrivacySettings(u"Privacy_Microphone"_s);
    }
    refreshPermissions();
}

void AppModel::showAudioDeviceNotice(const QString &text)
{
    clearMicrophoneSourceNotice();
    audioDeviceNoticeTask.cancel();
    const QUuid id = QUuid::createUuid();
    audioDeviceNoticeID = id;
    publish(m_audioDeviceNotice, std::optional<QString>(text), &AppModel::audioDeviceNoticeChanged);
    if (onVoiceBarVisibilityChange)
        onVoiceBarVisibilityChange(true);

    audioDeviceNoticeTask = TaskHandle::start(
        this,
        [id](TaskTarget<AppModel> self) -> QCoro::Task<> {
            const auto outcome = co_await sleep(
                *self->services.clock, audioDeviceNoticeDuration, self.stopToken());
            if (outcome == SleepOutcome::cancelled || !self)
                co_return;
            // A newer notice replaced this one and owns the expiry now.
            if (self->audioDeviceNoticeID != id)
                co_return;
            self->publish(
                self->m_audioDeviceNotice, std::nullopt, &AppModel::audioDeviceNoticeChanged);
            self->audioDeviceNoticeTask.detach();
            self->audioDeviceNoticeID.reset();
            // During a session the voice bar belongs to the session.
            if (self->m_phase.kind() == DictationPhase::Kind::idle
                && self->onVoiceBarVisibilityChange)
                self->onVoiceBarVisibilityChange(false);
        },
        id);
}

void AppModel::clearAudioDeviceNotice()
{
    audioDeviceNoticeTask = {};
    publish(m_audioDeviceNotice, std::nullopt, &AppModel::audioDeviceNoticeChanged);
    audioDeviceNoticeID.reset();
}

void AppModel::showMicrophoneSourceNotice()
{
    if (isTerminating || m_phase.kind() != DictationPhase::Kind::listening
        || !services.audioCapture->isRunning())
        return;

    const auto deviceID = services.audioCapture->currentInputDeviceID();
    std::optional<QString> identity;
    std::optional<QString> name;
    if (deviceID) {
        identity = u"id:"_s + QString::number(*deviceID);
        for (const auto &device : services.inputDevices->devices()) {
            if (device.id == *deviceID) {
                identity = u"uid:"_s + device.uid;
                name = device.name;
                break;
            }
        }
    }

    const auto selectedUID = services.inputDevices->selectedUID();
    // With the system default the notice returns whenever the default device changes; a
    // chosen device is named once per launch.
    const bool due
        = !hasConfirmedMicrophone || (!selectedUID && identity != lastMicrophoneIdentity);
    hasConfirmedMicrophone = true;
    lastMicrophoneIdentity = identity;
    if (!due || m_audioDeviceNotice)
        return;

    QString displayName = name ? name->trimmed() : QString();
    if (displayName.isEmpty())
        displayName = L10n::string(u"audio.source.unknown");

    clearMicrophoneSourceNotice();
    const QUuid id = QUuid::createUuid();
    microphoneSourceID = id;
    const auto key = selectedUID ? u"audio.source.fixed" : u"audio.source.automatic";
    publish(m_microphoneSourceNotice, std::optional<QString>(L10n::format(key, {displayName})),
        &AppModel::microphoneSourceNoticeChanged);

    microphoneSourceTask = TaskHandle::start(
        this,
        [id, duration = microphoneSourceDuration](TaskTarget<AppModel> self) -> QCoro::Task<> {
            const auto outcome = co_await sleep(*self->services.clock, duration, self.stopToken());
            if (outcome == SleepOutcome::cancelled || !self)
                co_return;
            if (self->microphoneSourceID != id)
                co_return;
            // Detached first, so that clearing does not cancel the task running it.
            self->microphoneSourceTask.detach();
            self->clearMicrophoneSourceNotice();
        },
        id);
}

void AppModel::clearMicrophoneSourceNotice()
{
    microphoneSourceTask = {};
    microphoneSourceID.reset();
    publish(m_microphoneSourceNotice, std::nullopt, &AppModel::microphoneSourceNoticeChanged);
}

void AppModel::setPhase(DictationPhase phase)
{
    publish(m_phase, std::move(phase), &AppModel::phaseChanged);
    if (m_phase.kind() != DictationPhase::Kind::listening)
        clearMicrophoneSourceNotice();
}

void AppModel::clearSessionPresentation()
{
    publish(m_sessionKind, DictationSessionKind::dictation, &AppModel::sessionKindChanged);
    insertionApplicationName.reset();
    publish(m_activeTranslationTarget, std::nullopt, &AppModel::activeTranslationTargetChanged);
    publish(m_processingStep, std::nullopt, &AppModel::processingStepChanged);
}

} // namespace Quillo
