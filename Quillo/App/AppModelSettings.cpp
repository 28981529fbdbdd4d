/*
 * Applies what the user changes in the settings (microphone, sounds, languages, writing styles,
 * shortcuts, consent to Ask) and runs the retry of an Ask exchange. A typical setter asks
 * canChangeSettings, writes to the preferences store and updates m_preferences through
 * publishPreference, which emits preferencesChanged. Writing styles and shortcuts must be stored
 * before they are published, so a failed save leaves the running values alone; the simple switches
 * take effect whatever the write returns. updateDictationConditions hands the dictation
 * coordinator a fresh copy of the values it works with.
 */
#include "App/AppModel.h"

#include "Ask/Exchange/AskSession.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Audio/DictationAudioCapturing.h"
#include "Backend/AsyncTokenStore.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Dictation/HotKeys/HotKeyMonitoring.h"
#include "Localization/L10n.h"
#include "Support/Publish.h"
#include "Support/Unicode.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

// Settings are locked during termination, while the coordinator refuses changes, and while an Ask
// result is being applied. services.askSession may be null, which locks nothing.
bool AppModel::canChangeSettings() const
{
    return !isTerminating && m_dictation.canChangeSettings()
        && !(services.askSession && services.askSession->isApplying());
}

// settingsEditable is a stored copy of a computed answer, so this has to run after a change to
// anything canChangeSettings reads.
void AppModel::publishSettingsEditability()
{
    publish(*this, settingsEditable, canChangeSettings(), &AppModel::canChangeSettingsChanged);
}

bool AppModel::canApplyAskResult() const
{
    return !isTerminating && !shortcutRecording && !m_dictation.hasActivity();
}

// The id ties the request to the exchange now held by the Ask session: a retry asked for an
// earlier exchange is refused once another has taken its place.
bool AppModel::mayRetryAsk(const QUuid &exchangeID) const
{
    return askAnythingEnabled() && services.askSession && services.askSession->id() == exchangeID
        && services.askSession->canRetry() && canChangeSettings() && !shortcutRecording;
}

void AppModel::retryAsk(const QUuid &exchangeID)
{
    // One retry at a time: a second request is dropped while the first still waits for the token,
    // or the same exchange could be sent twice.
    if (!mayRetryAsk(exchangeID) || !askRetryTask.isFinished())
        return;
    askRetryTask = TaskHandle::start(this, [exchangeID](TaskTarget<AppModel> self) {
        return runAskRetry(std::move(self), exchangeID);
    });
}

// Takes its arguments by value because the coroutine outlives the call that started it; a
// reference to the caller's id could dangle after the first suspension. The local shared pointer
// likewise keeps the token store alive during the read, even if the model goes away.
QCoro::Task<> AppModel::runAskRetry(TaskTarget<AppModel> self, QUuid exchangeID)
{
    // Read off the main thread: the keyring may wait for an unlock prompt.
    const std::shared_ptr<AsyncTokenStore> keychain = self->services.asyncKeychain;
    const auto read = co_await keychain->readAuthToken();
    // The wait may have been long. The model can be gone by now, and the exchange, the settings
    // lock or the shortcut recorder can have changed, so the check made in retryAsk is repeated
    // before anything is touched.
    if (!self || !self->mayRetryAsk(exchangeID))
        co_return;
    // A failed read, an absent token and a token of nothing but white space are treated alike: the
    // user is sent to the account page.
    if (self->account.status() != QuilloAccountStatus::signedIn || !read || !read.value()
        || Unicode::trimmed(*read.value()).isEmpty()) {
        self->setSettingsMessage(L10n::string(u"ask.error.missingAccount"), false);
        Q_EMIT self->settingsRequested(SettingsDestination::account);
        co_return;
    }
    // Permissions can change outside the program, so they are refreshed before being judged. The
    // user is then led to the first missing requirement, or to the Ask page when none is named.
    self->refreshPermissions();
    if (!self->m_preferences.askConsentAccepted || !self->m_permissions.accessibilityGranted
        || self->m_permissions.microphone != MicrophonePermission::granted) {
        self->setSettingsMessage(L10n::string(u"ask.error.permissions"), false);
        Q_EMIT self->settingsRequested(
            self->firstMissingRequirement().value_or(SettingsDestination::askAnything));
        co_return;
    }
    self->m_dictation.retryAsk(*read.value());
}

// Needs an existing Ask session; setShortcutRecording checks for one before calling.
void AppModel::updateAskWriteBack()
{
    services.askSession->setWriteBackAllowed(canApplyAskResult());
}

// Without a text the success flag is forced to false, so clearing the message with isSuccess set
// still gives the same empty value.
void AppModel::setSettingsMessage(const std::optional<QString> &message, bool isSuccess)
{
    publish(*this, m_settingsMessage, SettingsMessage {message, message && isSuccess},
        &AppModel::settingsMessageChanged);
}

// T is deduced from the member pointer alone; std::type_identity_t keeps the value out of
// deduction, so an argument only has to convert to the field's type. An equal value returns early,
// which keeps preferencesChanged from firing for nothing.
template<typename T>
void AppModel::publishPreference(T DictationPreferences::*field, std::type_identity_t<T> value)
{
    if (m_preferences.*field == value)
        return;
    m_preferences.*field = std::move(value);
    Q_EMIT preferencesChanged();
}

void AppModel::selectMicrophone(const std::optional<QString> &deviceUID)
{
    if (!canChangeSettings()) {
        setSettingsMessage(L10n::string(u"settings.message.end_before_microphone"), false);
        return;
    }

    auto &devices = *services.inputDevices;
    auto &capture = *services.audioCapture;
    // The choice is made first and then read back, because the manager decides which device it
    // amounts to. With no device found, the capture gets no preference and the message below falls
    // back to the manager's menu title.
    devices.select(deviceUID);
    const auto device = devices.selectedDevice();
    // Shuts the capture down only when the preferred device really changes.
    capture.updatePreferredInputDevice(
        device ? std::optional<AudioDeviceID>(device->id) : std::nullopt);

    // Prepares the capture now, so that a device that cannot be opened is reported at the moment
    // of choosing. This is skipped without microphone permission and when the capture is already
    // running or prepared. On failure the selection stays as made; only the success message is
    // withheld.
    if (m_permissions.microphone == MicrophonePermission::granted && !capture.isRunning()
        && !capture.isPrepared()) {
        if (const auto failure = capture.prepare()) {
            const QString text = localizedDescription(*failure);
            setSettingsMessage(text, false);
            notices.showAudioDeviceNotice(text);
            return;
        }
    }

    const QString name = device ? device->name : devices.microphoneMenuTitle();
    setSettingsMessage(L10n::format(u"settings.message.microphone_selected", {name}), true);
}

void AppModel::setAudioCuesEnabled(bool enabled)
{
    if (!canChangeSettings())
        return;
    publishPreference(&DictationPreferences::audioCuesEnabled, enabled);
    // A failed write keeps the choice for this run only; there is nobody to tell.
    (void)services.preferencesStore->userDefaults().set(PreferenceKey::audioCuesEnabled, enabled);
}

void AppModel::setSystemAudioBehavior(SystemAudioBehavior behavior)
{
    if (!canChangeSettings())
        return;
    publishPreference(&DictationPreferences::systemAudioBehavior, behavior);
    // A failed write keeps the choice for this run only; there is nobody to tell.
    (void)services.preferencesStore->userDefaults().set(
        PreferenceKey::systemAudioBehavior, rawValue(behavior));
}

void AppModel::setInterfaceLanguage(InterfaceLanguage language)
{
    // Unlike the other choices this one is not locked by a running session; only termination or an
    // unchanged language stops it.
    if (isTerminating || m_preferences.interfaceLanguage == language)
        return;
    (void)services.preferencesStore->userDefaults().set(
        PreferenceKey::interfaceLanguage, rawValue(language));
    // The string tables must switch before preferencesChanged goes out, so that handlers looking
    // up texts get the new language. A failure already on show holds text in the old one and is
    // translated again last.
    L10n::setInterfaceLanguage(language);
    publishPreference(&DictationPreferences::interfaceLanguage, language);
    m_dictation.relocalizeFailure();
}

void AppModel::setRemoveTrailingPeriod(bool remove)
{
    if (!canChangeSettings()) {
        setSettingsMessage(
            L10n::string(u"settings.message.end_before_text_processing_change"), false);
        return;
    }
    (void)services.preferencesStore->userDefaults().set(
        PreferenceKey::removeTrailingPeriod, remove);
    publishPreference(&DictationPreferences::removeTrailingPeriod, remove);
}

void AppModel::resolveAskConsent(bool accepted)
{
    // An answer counts only while the question is open, so a second click or a late call does
    // nothing.
    if (!dictationState().askConsentPresented())
        return;
    m_dictation.state().setAskConsentPresented(false);
    if (accepted) {
        (void)services.preferencesStore->userDefaults().set(
            PreferenceKey::askAnythingDataConsentVersion, qint64 {1});
        publishPreference(&DictationPreferences::askConsentAccepted, true);
        setSettingsMessage(L10n::string(u"ask.consent.again"), true);
    }
    // Done for both answers: the key press that led to the question must not carry on as a held
    // shortcut once it closes.
    m_dictation.forgetHeldPress();
}

void AppModel::revokeAskConsent()
{
    if (!canChangeSettings())
        return;
    // A finished or waiting exchange is cleared and its result hidden. One that is still
    // generating is not reset here.
    if (services.askSession && !services.askSession->isGenerating()) {
        services.askSession->reset();
        Q_EMIT askResultVisibilityRequested(false);
    }
    // The stored version 0 is read back as no consent, since loadAskAnythingDataConsent accepts
    // only 1.
    publishPreference(&DictationPreferences::askConsentAccepted, false);
    (void)services.preferencesStore->userDefaults().set(
        PreferenceKey::askAnythingDataConsentVersion, qint64 {0});
}

void AppModel::setTranslationTargetLanguage(TranslationTargetLanguage language)
{
    if (!canChangeSettings()) {
        setSettingsMessage(
            L10n::string(u"settings.message.end_before_text_processing_change"), false);
        return;
    }
    publishPreference(&DictationPreferences::translationTargetLanguage, language);
    (void)services.preferencesStore->userDefaults().set(
        PreferenceKey::translationTargetLanguage, rawValue(language));
}

// Every change of writing styles ends here. The store checks and saves the whole set first; an
// error goes back to the caller and m_preferences keeps the old set.
std::optional<WritingStyleError> AppModel::storeWritingStyles(const WritingStylePreferences &styles)
{
    if (const auto error = services.preferencesStore->saveWritingStyles(styles))
        return error;
    publishPreference(&DictationPreferences::writingStyles, styles);
    return std::nullopt;
}

std::optional<WritingStyleError> AppModel::selectWritingStyle(const QString &styleID)
{
    if (!canChangeSettings())
        return WritingStyleError::busy;
    // The id must belong to a style that exists now, built in or custom. Otherwise the stored
    // selection would point at nothing.
    const auto styles = m_preferences.writingStyles.allStyles();
    if (std::none_of(styles.cbegin(), styles.cend(),
            [&](const WritingStyle &style) { return style.id() == styleID; }))
        return WritingStyleError::invalidCard;

    WritingStylePreferences next = m_preferences.writingStyles;
    next.selectedID = styleID;
    return storeWritingStyles(next);
}

std::optional<WritingStyleError> AppModel::saveWritingStyle(
    const CustomWritingStyle &style, bool editing)
{
    if (!canChangeSettings())
        return WritingStyleError::busy;
    // Edits a copy, so a card refused by upsertCustomStyle or by the store leaves the current
    // styles untouched.
    WritingStylePreferences next = m_preferences.writingStyles;
    if (const auto error = next.upsertCustomStyle(style, editing))
        return error;
    return storeWritingStyles(next);
}

std::optional<WritingStyleError> AppModel::deleteWritingStyle(const QString &styleID)
{
    if (!canChangeSettings())
        return WritingStyleError::busy;
    WritingStylePreferences next = m_preferences.writingStyles;
    // Only custom styles are searched. The id of a built-in style removes nothing, and the zero
    // count is answered with invalidCard.
    if (next.customModes.removeIf(
            [&](const CustomWritingStyle &custom) { return custom.id == styleID; })
        == 0)
        return WritingStyleError::invalidCard;
    // Deleting the selected style must move the selection too. With "a" and "b" stored and "b"
    // selected, deleting "b" selects "correction", while deleting "a" keeps "b".
    if (next.selectedID == styleID)
        next.selectedID = u"correction"_s;
    return storeWritingStyles(next);
}

TextProcessingConfiguration AppModel::textProcessingConfiguration(ShortcutAction action) const
{
    return m_dictation.textProcessingConfiguration(action);
}

// Sends the whole set of conditions each time instead of single changes, so the coordinator never
// works with a mix of old and new values. The coordinator holds a copy: call this again after any
// of the inputs changes.
void AppModel::updateDictationConditions()
{
    m_dictation.setConditions({
        .signedIn = account.status() == QuilloAccountStatus::signedIn,
        .accountRestoring = account.status() == QuilloAccountStatus::restoring,
        .accountVerifying = account.isVerifying(),
        .accountCheckFailure = account.verificationFailure()
            ? std::optional(L10n::string(localizationKey(*account.verificationFailure())))
            : std::nullopt,
        .accountDeletionOpen
        = deletion.state().kind() != QuilloAccountDeletionState::Kind::idle,
        .accessibilityGranted = m_permissions.accessibilityGranted,
        .microphonePermission = m_permissions.microphone,
        .recordingShortcut = shortcutRecording,
        .askConsentAccepted = m_preferences.askConsentAccepted,
        .recordingOptions = {m_preferences.audioCuesEnabled, m_preferences.systemAudioBehavior},
        .textProcessing = {
            .style = m_preferences.writingStyles.style(m_preferences.writingStyles.selectedID),
            .targetLanguage = m_preferences.translationTargetLanguage,
            .removeTrailingPeriod = m_preferences.removeTrailingPeriod,
        },
    });
}

// Posts a message when a session blocks the edit, which is why it is not const. An Ask shortcut is
// refused silently while Ask is not offered.
bool AppModel::mayEditShortcuts(ShortcutAction action)
{
    if (action == ShortcutAction::askAnything && !askAnythingEnabled())
        return false;
    if (!canChangeSettings()) {
        setSettingsMessage(L10n::string(u"settings.message.end_before_shortcut_change"), false);
        return false;
    }
    return true;
}

// With an index the shortcut replaces that slot; without one it is appended. Range, the shortcut's
// own validity and conflicts are checked in that order before a copy is edited, so a refusal
// changes nothing.
bool AppModel::updateShortcut(
    const GlobalShortcut &shortcut, ShortcutAction action, std::optional<qsizetype> index)
{
    if (!mayEditShortcuts(action))
        return false;
    const auto &current = m_preferences.shortcuts.shortcuts(action);
    if (index && (*index < 0 || *index >= current.size()))
        return false;

    if (const auto validation = shortcut.validation();
        validation != ShortcutValidationResult::valid) {
        setSettingsMessage(L10n::string(localizationKey(validation)), false);
        return false;
    }
    // Conflicts are sought across all offered actions, not just the edited one. Replacing slot 0
    // of two dictation shortcuts skips slot 0 but still compares with slot 1. An empty index
    // equals no position, so appending compares with every slot.
    for (const ShortcutAction other : availableActions(askAnythingEnabled())) {
        const auto &assigned = m_preferences.shortcuts.shortcuts(other);
        for (qsizetype position = 0; position < assigned.size(); ++position) {
            // The slot being replaced does not count against its successor.
            if (other == action && index == position)
                continue;
            if (shortcut.conflicts(assigned[position])) {
                setSettingsMessage(
                    L10n::string(localizationKey(ShortcutValidationResult::duplicate)), false);
                return false;
            }
        }
    }

    ActionShortcuts next = m_preferences.shortcuts;
    if (index)
        next.shortcuts(action)[*index] = shortcut;
    else
        next.shortcuts(action).append(shortcut);
    return applyShortcuts(next);
}

bool AppModel::removeShortcut(ShortcutAction action, qsizetype index)
{
    if (!mayEditShortcuts(action))
        return false;
    const auto &current = m_preferences.shortcuts.shortcuts(action);
    if (index < 0 || index >= current.size())
        return false;
    // Dictation always keeps a shortcut.
    if (action == ShortcutAction::dictation && current.size() < 2)
        return false;

    // The list of another action may become empty here; applyShortcuts still has the last word on
    // whether the set is valid.
    ActionShortcuts next = m_preferences.shortcuts;
    next.shortcuts(action).removeAt(index);
    return applyShortcuts(next);
}

void AppModel::resetShortcuts()
{
    if (!canChangeSettings()) {
        setSettingsMessage(L10n::string(u"settings.message.end_before_shortcut_change"), false);
        return;
    }
    // An action that is not offered keeps its stored list for when it is.
    const ActionShortcuts defaults = ActionShortcuts::defaults();
    ActionShortcuts next = m_preferences.shortcuts;
    for (const ShortcutAction action : availableActions(askAnythingEnabled()))
        next.shortcuts(action) = defaults.shortcuts(action);
    (void)applyShortcuts(next);
}

// The single way for a new set to come into force. An invalid set is refused without a message, a
// failed save with one.
bool AppModel::applyShortcuts(const ActionShortcuts &shortcuts)
{
    if (!shortcuts.isValid(askAnythingEnabled()))
        return false;
    // Stored first: a set the preferences refused must not be in force either, or the shortcuts
    // would silently change back at the next launch.
    if (!services.preferencesStore->saveActionShortcuts(shortcuts, askAnythingEnabled())) {
        setSettingsMessage(L10n::string(u"settings.shortcut.error.save_failed"), false);
        return false;
    }
    // A press begun under the old set is forgotten before the new one reaches the key monitor,
    // because its release may no longer match any shortcut.
    m_dictation.forgetHeldPress();
    publishPreference(&DictationPreferences::shortcuts, shortcuts);
    services.hotKeyMonitor->updateShortcuts(shortcuts);
    setSettingsMessage(L10n::string(u"shortcuts.saved"), true);
    return true;
}

// Starting is refused while settings are locked, but stopping always works, so the recorder cannot
// get stuck when a session begins meanwhile.
void AppModel::setShortcutRecording(bool recording)
{
    if (recording == shortcutRecording)
        return;
    if (recording) {
        if (!canChangeSettings())
            return;
        shortcutRecording = true;
        m_dictation.forgetHeldPress();
    } else {
        shortcutRecording = false;
    }
    // Has to follow the change of the flag: both the dictation conditions and the permission to
    // write back an Ask result are computed from shortcutRecording.
    updateDictationConditions();
    if (services.askSession)
        updateAskWriteBack();
    // The recorder needs the keys the active shortcuts would otherwise consume.
    if (hasStarted)
        services.hotKeyMonitor->setEnabled(m_permissions.accessibilityGranted && !recording);
}

} // namespace Quillo
