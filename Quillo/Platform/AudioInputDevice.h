#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillo {

// The sound server's id of an input device (on PulseAudio, the source index). It changes when a
// device is reconnected; the UID does not.
using AudioDeviceID = quint32;

struct AudioInputDevice
{
    AudioDeviceID id = 0;
    // Stable across reconnections; what the user's choice is stored by.
    QString uid;
    // Trimmed of surrounding white space and line breaks, never empty.
    QString name;

    bool operator==(const AudioInputDevice &) const = default;
};

} // namespace Quillo
