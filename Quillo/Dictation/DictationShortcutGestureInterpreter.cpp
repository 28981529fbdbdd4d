/*
 * Decides from the length of a press and the current phase whether letting go of the shortcut
 * finishes the session.
 */
#include "Dictation/DictationShortcutGestureInterpreter.h"

namespace Quillo {

ShortcutGestureDecision DictationShortcutGestureInterpreter::handleRelease(
    const DictationPhase &phase, bool hasStartTask, double releasedAt)
{
    if (!pressStartedAt)
        return ShortcutGestureDecision::none;
    const double startedAt = *pressStartedAt;
    // Cleared before the checks, so a short press is used up too.
    pressStartedAt.reset();
    // Pressed at 10.0 and released at 10.4 decides nothing; released at 10.5 it is a hold, as the
    // limit itself counts.
    if (!pressAndHoldEnabled || releasedAt - startedAt < minimumHoldDuration)
        return ShortcutGestureDecision::none;

    switch (phase.kind()) {
    case DictationPhase::Kind::listening:
        return ShortcutGestureDecision::finishNow;
    case DictationPhase::Kind::connecting:
        return ShortcutGestureDecision::finishWhenListening;
    case DictationPhase::Kind::idle:
        // The staged start has not reached the connecting phase yet.
        return hasStartTask ? ShortcutGestureDecision::finishWhenListening
                            : ShortcutGestureDecision::none;
    // These phases are past listening, so a release has nothing to finish.
    case DictationPhase::Kind::finishing:
    case DictationPhase::Kind::inserted:
    case DictationPhase::Kind::failed:
        break;
    }
    return ShortcutGestureDecision::none;
}

} // namespace Quillo
