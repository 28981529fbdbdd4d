#pragma once

#include "Dictation/DictationPhase.h"

#include <optional>

namespace Quillo {

enum class ShortcutGestureDecision { finishNow, finishWhenListening, none };

// Press-and-hold: a shortcut held long enough finishes the session it started when let go. A
// short press keeps the toggle behaviour, where the next press finishes the session.
struct DictationShortcutGestureInterpreter
{
    static constexpr double minimumHoldDuration = 0.5;

    bool pressAndHoldEnabled = false;
    // System uptime in seconds of the press that started the current session; the model's
    // press handler records it.
    std::optional<double> pressStartedAt;

    // Consumes the recorded press: a second release without a new press decides nothing.
    ShortcutGestureDecision handleRelease(
        const DictationPhase &phase, bool hasStartTask, double releasedAt);

    bool operator==(const DictationShortcutGestureInterpreter &) const = default;
};

} // namespace Quillo
