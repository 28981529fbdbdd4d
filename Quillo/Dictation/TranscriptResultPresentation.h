#pragma once

#include "History/HistorySaveResult.h"
#include "TextProcessing/TextProcessingResult.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace Quillo {

// What the copy panel shows for a result that was not inserted.
struct TranscriptResultPresentation
{
    TextProcessingResult result;
    // None while the entry waits for its recording's file: what became of it is told later,
    // under `sessionID`.
    std::optional<HistorySaveResult> historySaveResult = HistorySaveResult::ignored;
    // Why the insertion failed, localized; absent when no insertion was attempted.
    std::optional<QString> deliveryFailureMessage;
    // The session whose result this is.
    QUuid sessionID;

    bool operator==(const TranscriptResultPresentation &) const = default;
};

} // namespace Quillo
