#pragma once

#include "History/HistorySaveResult.h"
#include "TextProcessing/TextProcessingResult.h"

#include <QString>

#include <optional>

namespace Quillo {

// What the copy panel shows for a result that was not inserted.
struct TranscriptResultPresentation
{
    TextProcessingResult result;
    HistorySaveResult historySaveResult = HistorySaveResult::ignored;
    // Why the insertion failed, localized; absent when no insertion was attempted.
    std::optional<QString> deliveryFailureMessage;

    bool operator==(const TranscriptResultPresentation &) const = default;
};

} // namespace Quillo
