#pragma once

#include "Audio/SystemAudioBehavior.h"

#include <QCoroTask>

namespace Quillo {

// Turns other applications' sound down or off on the default output device while the user
// dictates, and back afterwards. Used on the main thread only, which never waits for the sound
// server: the changes are made in the order they are asked for, each after the one before.
class DictationSystemAudioControlling
{
public:
    virtual ~DictationSystemAudioControlling() = default;

    // `unchanged` does nothing; `duck` lowers the output volume to a quarter of its value; `mute`
    // mutes the output (volume 0 where it cannot be muted). Remembers exactly one way back and
    // does nothing while one is remembered, so a second dictation never takes the lowered volume
    // for the one to return to. Ends once the change is made; false only when the output could
    // not be read or changed.
    virtual QCoro::Task<bool> applySystemAudioBehavior(SystemAudioBehavior behavior) = 0;
    // Forgets the remembered way back, then writes the remembered mute value or volume back to
    // the same device. Nothing when nothing is remembered. Returns at once; a change still being
    // made is finished first, and then undone. Never fails.
    virtual void restore() = 0;
};

} // namespace Quillo
