#pragma once

#include "Audio/AudioInputDeviceManaging.h"

#include <vector>

namespace Quillo {

// Input devices as the test sets them. `systemDevices` is what the system has now; `refresh`
// publishes it, drops a choice whose device is gone and reports that removal with the new
// default. Other route changes are reported on demand with `reportRouteChange`.
class FakeAudioInputDeviceManager final : public AudioInputDeviceManaging
{
public:
    enum class Call { startMonitoring, stopMonitoring, refresh, select };

    QList<AudioInputDevice> devices() const override { return listed; }
    std::optional<QString> selectedUID() const override { return selected; }
    bool startMonitoring() override;
    void stopMonitoring() override;
    void refresh() override;
    // Refreshes at once.
    QCoro::Task<> requestRefresh() override;
    void select(const std::optional<QString> &uid) override;
    std::optional<AudioInputDevice> selectedDevice() const override;
    bool hasUsableInput() const override;
    QString microphoneMenuTitle() const override { return menuTitle; }

    using AudioInputDeviceManaging::reportRouteChange;
    bool isMonitoring() const { return monitoring; }

    std::vector<Call> calls;
    QList<AudioInputDevice> systemDevices;
    std::optional<AudioDeviceID> systemDefaultDeviceID;
    // False: the sound server refuses to be watched.
    bool monitoringSucceeds = true;
    QString menuTitle;

private:
    QList<AudioInputDevice> listed;
    std::optional<QString> selected;
    bool monitoring = false;
};

} // namespace Quillo
