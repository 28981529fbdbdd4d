/*
 * Derives the status key and button state from plain values: accepted consent with locked settings
 * gives ask.consent.accepted and a disabled button.
 */
#include "Settings/SettingsWindow/AskPaneContent.h"

using namespace Qt::StringLiterals;

namespace Quillo {

AskPaneContent AskPaneContent::of(const State &state)
{
    return {
        .statusKey = state.consentAccepted ? u"ask.consent.accepted"_s : u"ask.consent.pending"_s,
        .reviewEnabled = state.consentAccepted && state.canChangeSettings,
    };
}

} // namespace Quillo
