#pragma once

#include "Platform/AudioInputDevice.h"

#include <QString>

#include <optional>

namespace Quillo {

// A change of the input the next or running capture should use, as the device manager reports it.
struct AudioInputRouteChange
{
    enum class Kind {
        // No device is chosen and the system default input changed; `deviceID` is the new one.
        systemDefaultChanged,
        // The chosen device is still present under another id, `deviceID`.
        selectedDeviceChanged,
        // The chosen device disappeared and the choice was dropped; capture falls back to the
        // system default input, `fallbackDeviceID`.
        selectedDeviceRemoved,
    };

    Kind kind = Kind::systemDefaultChanged;
    std::optional<AudioDeviceID> deviceID;
    // Only for `selectedDeviceRemoved`: the removed device's name, when known.
    std::optional<QString> name;
    std::optional<AudioDeviceID> fallbackDeviceID;

    static AudioInputRouteChange systemDefaultChanged(std::optional<AudioDeviceID> deviceID)
    {
        return {Kind::systemDefaultChanged, deviceID, std::nullopt, std::nullopt};
    }
    static AudioInputRouteChange selectedDeviceChanged(std::optional<AudioDeviceID> deviceID)
    {
        return {Kind::selectedDeviceChanged, deviceID, std::nullopt, std::nullopt};
    }
    static AudioInputRouteChange selectedDeviceRemoved(
        std::optional<QString> name, std::optional<AudioDeviceID> fallbackDeviceID)
    {
        return {Kind::selectedDeviceRemoved, std::nullopt, std::move(name), fallbackDeviceID};
    }

    // The device capture ends up on after this change; none means there is no input at all.
    std::optional<AudioDeviceID> reportedDeviceID() const
    {
        return kind == Kind::selectedDeviceRemoved ? fallbackDeviceID : deviceID;
    }

    bool operator==(const AudioInputRouteChange &) const = default;
};

} // namespace Quillo
