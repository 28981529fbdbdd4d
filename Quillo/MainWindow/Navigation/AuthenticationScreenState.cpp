/*
 * Picks the screen's state by precedence: restoring comes before submitting, and submitting before
 * a pending browser sign-in.
 */
#include "MainWindow/Navigation/AuthenticationScreenState.h"

namespace Quillo {

AuthenticationScreenState AuthenticationScreenState::of(QuilloAccountStatus status,
    bool authenticationPending, std::optional<QuilloAuthenticationMethod> authenticationMethod,
    const std::optional<QString> &settingsMessage, bool settingsMessageIsSuccess)
{
    AuthenticationScreenState state;
    // Set before the early return below, so a failure is kept while restoring too.
    if (!settingsMessageIsSuccess)
        state.failure = settingsMessage;
    if (status == QuilloAccountStatus::restoring) {
        state.statusArea = StatusArea::restoring;
        state.methodsEnabled = false;
        return state;
    }
    const bool busy = status == QuilloAccountStatus::submitting;
    state.methodsEnabled = !busy;
    if (busy) {
        state.progressLine = ProgressLine::opening;
        state.loadingMethod = authenticationMethod;
    } else if (authenticationPending) {
        // Waiting leaves the methods enabled, so a sign-in can be started again.
        state.progressLine = ProgressLine::waiting;
    }
    return state;
}

} // namespace Quillo
