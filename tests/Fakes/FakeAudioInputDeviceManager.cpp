/*
 * Keeps the published device list apart from what the system has, so a plugged or unplugged device
 * shows up after a refresh. Selection and usability checks search the published list by way of
 * findDevice().
 */
#include "Fakes/FakeAudioInputDeviceManager.h"

#include <algorithm>

namespace Quillo {
namespace {

std::optional<AudioInputDevice> findDevice(const QList<AudioInputDevice> &devices,
    const std::function<bool(const AudioInputDevice &)> &match)
{
    const auto found = std::find_if(devices.cbegin(), devices.cend(), match);
    if (found == devices.cend())
        return std::nullopt;
    return *found;
}

} // namespace

bool FakeAudioInputDeviceManager::startMonitoring()
{
    calls.push_back(Call::startMonitoring);
    // Monitoring that is already on stays on, even if `monitoringSucceeds` has since become false.
    if (!monitoring && monitoringSucceeds)
        monitoring = true;
    return monitoring;
}

void FakeAudioInputDeviceManager::stopMonitoring()
{
    calls.push_back(Call::stopMonitoring);
    monitoring = false;
}

QCoro::Task<> FakeAudioInputDeviceManager::requestRefresh()
{
    refresh();
    co_return;
}

void FakeAudioInputDeviceManager::refresh()
{
    calls.push_back(Call::refresh);
    // Looked up before the list is replaced, since the name of a removed device can no longer be
    // found afterwards.
    const std::optional<AudioInputDevice> chosenBefore = selectedDevice();
    listed = systemDevices;
    Q_EMIT devicesChanged();
    // Listeners to devicesChanged run while a vanished choice is still in `selected`. With "a"
    // chosen and a new list holding just "b", selectedDevice() is empty, so the code below clears
    // the choice and reports the removal.
    if (!selected || selectedDevice())
        return;
    selected.reset();
    Q_EMIT selectedUIDChanged();
    reportRouteChange(AudioInputRouteChange::selectedDeviceRemoved(
        chosenBefore ? std::optional(chosenBefore->name) : std::nullopt, systemDefaultDeviceID));
}

void FakeAudioInputDeviceManager::select(const std::optional<QString> &uid)
{
    calls.push_back(Call::select);
    // An unlisted uid is ignored without a signal; an empty one clears the choice.
    if (uid && !findDevice(listed, [&](const AudioInputDevice &d) { return d.uid == *uid; }))
        return;
    selected = uid;
    Q_EMIT selectedUIDChanged();
}

std::optional<AudioInputDevice> FakeAudioInputDeviceManager::selectedDevice() const
{
    if (!selected)
        return std::nullopt;
    return findDevice(listed, [&](const AudioInputDevice &d) { return d.uid == *selected; });
}

bool FakeAudioInputDeviceManager::hasUsableInput() const
{
    if (selectedDevice())
        return true;
    if (!systemDefaultDeviceID)
        return false;
    // A default the system names but the list lacks does not count as usable.
    return findDevice(listed, [&](const AudioInputDevice &d) {
        return d.id == *systemDefaultDeviceID;
    }).has_value();
}

} // namespace Quillo
