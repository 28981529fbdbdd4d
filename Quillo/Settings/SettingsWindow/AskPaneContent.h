#pragma once

#include <QString>

namespace Quillo {

// What the Ask pane shows of the data-use consent: whether it was given, and whether the review
// button may withdraw it, which needs a given consent and settings that may change. The pane
// never gives the consent; the consent alert does.
struct AskPaneContent
{
    struct State
    {
        bool consentAccepted = false;
        bool canChangeSettings = true;
    };

    static AskPaneContent of(const State &state);

    // "ask.consent.accepted" or "ask.consent.pending".
    QString statusKey;
    bool reviewEnabled = false;

    friend bool operator==(const AskPaneContent &, const AskPaneContent &) = default;
};

} // namespace Quillo
