#pragma once

#include "Audio/AudioInputRouteChange.h"
#include "Platform/AudioInputDevice.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Quillo {

// The list of usable microphones, the user's choice among them (stored in the preferences under
// "selectedAudioInputDeviceUID" and "selectedAudioInputDeviceName") and the reports of route
// changes. Used on the main thread only; `devices` and `selectedUID` are published through their
// change signals.
class AudioInputDeviceManaging : public QObject
{
    Q_OBJECT

public:
    using RouteChangeHandler = std::function<void(const AudioInputRouteChange &change)>;

    using QObject::QObject;

    // Usable input devices, sorted by name.
    virtual QList<AudioInputDevice> devices() const = 0;
    // UID of the chosen device; none means the system default input.
    virtual std::optional<QString> selectedUID() const = 0;

    // Called on the main thread when the system default input changes while nothing is chosen,
    // the chosen input changes its id, or the chosen input disappears. Empty to remove it.
    void setOnRouteChange(RouteChangeHandler handler) { onRouteChange = std::move(handler); }

    // Watches the sound server for device changes; true when watching (also when it already
    // was). Reports a choice that was missing at launch once, after the first refresh has
    // answered.
    virtual bool startMonitoring() = 0;
    // Stops watching and cancels a pending refresh.
    virtual void stopMonitoring() = 0;
    // Reloads the list without waiting for the sound server: once it answers, drops a choice
    // whose device is gone (and its stored keys) and reports at most one route change.
    virtual void refresh() = 0;
    // As `refresh`: the task ends once the list is current (or the server gave no answer, which
    // changes nothing).
    virtual QCoro::Task<> requestRefresh() = 0;
    // Stores the choice of a listed device, or of the system default with none; a UID that is
    // not listed changes nothing. Reports no route change: the caller moves capture itself.
    virtual void select(const std::optional<QString> &uid) = 0;
    // The listed device with the chosen UID; none when nothing is chosen or it is absent.
    virtual std::optional<AudioInputDevice> selectedDevice() const = 0;
    // The effective input (the chosen device, else the last system default) is listed.
    virtual bool hasUsableInput() const = 0;
    // The title of the system-default choice, naming the default device when it is known.
    virtual QString microphoneMenuTitle() const = 0;

Q_SIGNALS:
    void devicesChanged();
    void selectedUIDChanged();

protected:
    // Implementations report through this; it may be empty.
    void reportRouteChange(const AudioInputRouteChange &change) const
    {
        if (onRouteChange)
            onRouteChange(change);
    }

private:
    RouteChangeHandler onRouteChange;
};

} // namespace Quillo
