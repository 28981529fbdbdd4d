#pragma once

#include "Ask/Exchange/AskInsertionTarget.h"

#include <QString>

#include <memory>

namespace Quillo {

// What the start of an Ask session found selected in the application that had the focus.
struct AskSelectionContext
{
    enum class Availability {
        // A non-empty selection was read.
        selected,
        // A caret without a selection.
        none,
        // No application or focused element, or a selection that could not be read consistently.
        unavailable,
    };

    // "" unless something was selected and read.
    QString text;
    Availability availability = Availability::unavailable;
    // Present only when it was valid at the capture.
    std::shared_ptr<AskInsertionTarget> target;

    // One line for the voice bar: the selection's length, or why there is none.
    QString statusText() const;

    bool operator==(const AskSelectionContext &) const = default;
};

} // namespace Quillo
