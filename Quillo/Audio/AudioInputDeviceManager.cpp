/*
 * Keeps the list of usable microphones and the user's choice among them, and turns changes in
 * either into route reports. The constructor fills the state from a synchronous read. After that a
 * change notice starts a delay, the delay ends in a request for a new listing, and `applyRefresh`
 * compares the answer with what was remembered. The remembered default and effective ids are the
 * basis of that comparison, so they are renewed whenever the list or the choice changes.
 */
#include "Audio/AudioInputDeviceManager.h"

#include "Localization/L10n.h"
#include "Support/Sleep.h"
#include "Support/Unicode.h"

#include <QCollator>
#include <QLocale>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// A source qualifies when it records (it has channels and is not the monitor of an output) and
// has both a stable name and a name to show.
std::optional<AudioInputDevice> inputDevice(const AudioSource &source)
{
    if (source.isMonitor || source.channelCount < 1 || source.uid.isEmpty())
        return std::nullopt;
    // A name of nothing but white space becomes empty here and disqualifies the source. The
    // trimmed name is the one sorted, shown and stored.
    QString name = Unicode::trimmed(source.name);
    if (name.isEmpty())
        return std::nullopt;
    return AudioInputDevice {source.id, source.uid, std::move(name)};
}

// The order people expect in a file browser: case-insensitive, numbers by value, the user's
// locale; devices with equal names keep the server's order.
QList<AudioInputDevice> sortedByName(QList<AudioInputDevice> devices)
{
    // Qt compares code units in the C locale, numbers included; English has the root order.
    const QLocale locale
        = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With this "Mic 2" comes before "Mic 10"; compared as text it would come after.
    collator.setNumericMode(true);
    std::stable_sort(devices.begin(), devices.end(),
        [&](const AudioInputDevice &left, const AudioInputDevice &right) {
            return collator.compare(left.name, right.name) < 0;
        });
    return devices;
}

// The sources that qualify as microphones, sorted by name.
QList<AudioInputDevice> inputDevices(const QList<AudioSource> &sources)
{
    QList<AudioInputDevice> devices;
    for (const AudioSource &source : sources) {
        if (auto device = inputDevice(source))
            devices.append(std::move(*device));
    }
    return sortedByName(std::move(devices));
}

// The result points into `devices`: it holds only until that list is changed or destroyed. Null
// when no device has this UID.
const AudioInputDevice *findByUID(const QList<AudioInputDevice> &devices, const QString &uid)
{
    const auto found = std::find_if(devices.cbegin(), devices.cend(),
        [&](const AudioInputDevice &device) { return device.uid == uid; });
    return found == devices.cend() ? nullptr : &*found;
}

const AudioInputDevice *findByID(const QList<AudioInputDevice> &devices, AudioDeviceID id)
{
    const auto found = std::find_if(devices.cbegin(), devices.cend(),
        [&](const AudioInputDevice &device) { return device.id == id; });
    return found == devices.cend() ? nullptr : &*found;
}

} // namespace

AudioInputDeviceManager::AudioInputDeviceManager(PreferenceDatabase &userDefaults,
    std::shared_ptr<AudioSourceDirectory> directory, Clock &clock, QObject *parent)
    : AudioInputDeviceManaging(parent)
    , userDefaults(userDefaults)
    , directory(std::move(directory))
    , clock(clock)
{
    // No answer and an empty answer differ: both leave `listed` empty, but only the empty answer
    // proves that a stored device is missing.
    const auto devices = listInputDevices();
    listed = devices.value_or(QList<AudioInputDevice> {});
    const std::optional<QString> storedUID
        = userDefaults.string(PreferenceKey::selectedAudioInputDeviceUID);
    // A server that does not answer yet (as at login) says nothing about the stored choice.
    if (storedUID && (!devices || findByUID(listed, *storedUID))) {
        // The choice may name a device that is not listed yet. The first refresh that gets an
        // answer either drops it or finds its id; going from no effective input to id 7, say, is
        // then reported as `selectedDeviceChanged` with 7.
        selected = storedUID;
    } else {
        if (storedUID) {
            // The name has to be read before `forgetStoredChoice` removes it. The report waits for
            // monitoring to start.
            shouldReportPendingRemoval = true;
            pendingRemovedDeviceName
                = userDefaults.string(PreferenceKey::selectedAudioInputDeviceName);
        }
        forgetStoredChoice();
    }
    // Needs `listed` and `selected` in place, since the effective id is worked out from both.
    updateLastDeviceIDs();
}

AudioInputDeviceManager::~AudioInputDeviceManager()
{
    stopMonitoring();
}

bool AudioInputDeviceManager::startMonitoring()
{
    if (monitoring)
        return true;
    // The directory is shared and can outlive this manager, so the notice handler checks that the
    // manager still exists.
    const QPointer<AudioInputDeviceManager> self(this);
    if (!directory->startWatching([self] {
            if (self)
                self->scheduleRefresh();
        }))
        return false;
    monitoring = true;
    // The removal report waits for the refresh to end, so an answer has already renewed the
    // default input it names as the fallback.
    QCoro::connect(requestRefresh(), this, &AudioInputDeviceManager::reportRemovalAtLaunch);
    return true;
}

void AudioInputDeviceManager::reportRemovalAtLaunch()
{
    if (!shouldReportPendingRemoval)
        return;
    // Cleared before the handler runs, so a handler that starts monitoring again cannot cause a
    // second report.
    shouldReportPendingRemoval = false;
    reportRouteChange(AudioInputRouteChange::selectedDeviceRemoved(
        std::exchange(pendingRemovedDeviceName, std::nullopt), lastDefaultDeviceID));
}

void AudioInputDeviceManager::stopMonitoring()
{
    // Done even when not monitoring. It ends only a delay still being waited for; a listing
    // already requested is applied when it arrives.
    refreshTask = {};
    if (!monitoring)
        return;
    directory->stopWatching();
    monitoring = false;
}

// The task runs on by itself and goes once it has ended.
void AudioInputDeviceManager::refresh()
{
    QCoro::connect(requestRefresh(), this, [] {});
}

// Without an answer nothing is known to have changed; the next change notice asks again.
QCoro::Task<> AudioInputDeviceManager::requestRefresh()
{
    // Both locals are taken before the coroutine suspends. The manager may be gone when it
    // resumes, while `server` keeps the directory alive for the whole request.
    const QPointer<AudioInputDeviceManager> self(this);
    const std::shared_ptr<AudioSourceDirectory> server = directory;
    const std::optional<AudioSourceListing> listing = co_await server->requestListing();
    if (self && listing)
        self->applyRefresh(listing->sources, listing->defaultSourceID);
}

void AudioInputDeviceManager::applyRefresh(
    const QList<AudioSource> &sources, std::optional<AudioDeviceID> defaultDeviceID)
{
    // The old state is captured before the new list replaces it, because a device that vanished
    // has its name only in the old list. The stored name serves when the chosen device was never
    // listed.
    const std::optional<QString> previousUID = selected;
    std::optional<QString> previousName;
    if (previousUID) {
        const AudioInputDevice *chosen = findByUID(listed, *previousUID);
        previousName = chosen ? std::optional(chosen->name)
                              : userDefaults.string(PreferenceKey::selectedAudioInputDeviceName);
    }
    const std::optional<AudioDeviceID> previousDefault = lastDefaultDeviceID;
    const std::optional<AudioDeviceID> previousEffective = lastEffectiveDeviceID;

    publishDevices(inputDevices(sources));
    // Checked after `devicesChanged` was emitted, so a choice made by a directly connected slot
    // counts here.
    const bool choiceDropped = selected && !findByUID(listed, *selected);
    if (choiceDropped) {
        setSelectedUID(std::nullopt);
        forgetStoredChoice();
    }
    // Comes after the choice is dropped; otherwise the effective id would still be derived from
    // the old choice.
    rememberDeviceIDs(defaultDeviceID);

    // At most one report per refresh, and a removal comes first. If the chosen device 7 goes while
    // the default moves from 3 to 4, the one report is a removal with fallback 4.
    if (choiceDropped) {
        reportRouteChange(
            AudioInputRouteChange::selectedDeviceRemoved(previousName, lastDefaultDeviceID));
    } else if (!selected) {
        if (lastDefaultDeviceID != previousDefault)
            reportRouteChange(AudioInputRouteChange::systemDefaultChanged(lastDefaultDeviceID));
    } else if (lastEffectiveDeviceID != previousEffective) {
        // A reconnected server may list the same UID under a new id, such as 12 instead of 7. A
        // change of the default alone is not reported while the chosen device is in use.
        reportRouteChange(AudioInputRouteChange::selectedDeviceChanged(lastEffectiveDeviceID));
    }
}

void AudioInputDeviceManager::select(const std::optional<QString> &uid)
{
    const AudioInputDevice *device = uid ? findByUID(listed, *uid) : nullptr;
    if (uid && !device)
        return;
    setSelectedUID(uid);
    if (device) {
        // Failed writes keep the choice for this run only; there is nobody to tell.
        (void)userDefaults.set(PreferenceKey::selectedAudioInputDeviceUID, device->uid);
        (void)userDefaults.set(PreferenceKey::selectedAudioInputDeviceName, device->name);
    } else {
        forgetStoredChoice();
    }
    // Makes the new choice the basis for the next refresh, which would otherwise report the user's
    // own switch as a route change.
    updateLastDeviceIDs();
}

std::optional<AudioInputDevice> AudioInputDeviceManager::selectedDevice() const
{
    if (!selected)
        return std::nullopt;
    if (const AudioInputDevice *device = findByUID(listed, *selected))
        return *device;
    return std::nullopt;
}

bool AudioInputDeviceManager::hasUsableInput() const
{
    const std::optional<AudioDeviceID> effective = effectiveDeviceID();
    return effective && findByID(listed, *effective);
}

QString AudioInputDeviceManager::microphoneMenuTitle() const
{
    if (lastDefaultDeviceID) {
        if (const AudioInputDevice *device = findByID(listed, *lastDefaultDeviceID))
            return L10n::format(u"menu.microphone.system_default_with_device", {device->name});
    }
    return L10n::string(u"common.system_default");
}

std::optional<QList<AudioInputDevice>> AudioInputDeviceManager::listInputDevices() const
{
    const auto sources = directory->sources();
    if (!sources)
        return std::nullopt;
    return inputDevices(*sources);
}

std::optional<AudioDeviceID> AudioInputDeviceManager::defaultInputDeviceID() const
{
    return directory->defaultSourceID();
}

// Each notice starts the delay afresh: with notices at 0 and 100 ms the refresh runs at 280 ms.
void AudioInputDeviceManager::scheduleRefresh()
{
    // Replacing the handle cancels the refresh still waiting.
    refreshTask
        = TaskHandle::start(this, [](TaskTarget<AudioInputDeviceManager> self) -> QCoro::Task<> {
              const auto outcome = co_await sleep(self->clock, refreshDelay, self.stopToken());
              if (outcome == SleepOutcome::cancelled || !self)
                  co_return;
              // The wait is over, so the task lets go of its handle before it starts the refresh.
              self->refreshTask.detach();
              self->refresh();
          });
}

void AudioInputDeviceManager::publishDevices(QList<AudioInputDevice> devices)
{
    if (devices == listed)
        return;
    listed = std::move(devices);
    Q_EMIT devicesChanged();
}

// The new value is in place before the signal, so a slot that reads `selectedUID` sees it.
// Choosing the same value again emits nothing.
void AudioInputDeviceManager::setSelectedUID(std::optional<QString> uid)
{
    if (uid == selected)
        return;
    selected = std::move(uid);
    Q_EMIT selectedUIDChanged();
}

void AudioInputDeviceManager::forgetStoredChoice()
{
    (void)userDefaults.remove(PreferenceKey::selectedAudioInputDeviceUID);
    (void)userDefaults.remove(PreferenceKey::selectedAudioInputDeviceName);
}

void AudioInputDeviceManager::updateLastDeviceIDs()
{
    rememberDeviceIDs(defaultInputDeviceID());
}

// A default source that is no microphone (the server falls back to an output's monitor once
// the last microphone is gone) means there is no default input.
void AudioInputDeviceManager::rememberDeviceIDs(std::optional<AudioDeviceID> defaultDeviceID)
{
    // Set first, because `effectiveDeviceID` falls back to it. `listed` must already be the
    // current list.
    lastDefaultDeviceID
        = defaultDeviceID && findByID(listed, *defaultDeviceID) ? defaultDeviceID : std::nullopt;
    lastEffectiveDeviceID = effectiveDeviceID();
}

std::optional<AudioDeviceID> AudioInputDeviceManager::effectiveDeviceID() const
{
    // The choice counts only while its device is listed; until then the default input stands in
    // for it.
    if (const std::optional<AudioInputDevice> chosen = selectedDevice())
        return chosen->id;
    return lastDefaultDeviceID;
}

} // namespace Quillo
