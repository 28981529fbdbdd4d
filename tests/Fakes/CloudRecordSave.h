#pragma once

#include "Fakes/EventLoop.h"
#include "History/DictationHistoryStoring.h"

#include <optional>

namespace Quillo {

// Saves `record` into `history` and waits until it tells what became of the entry (its files
// are written on a worker); ignored when nothing was told within the hang limit.
inline HistorySaveResult saveCloudRecord(
    DictationHistoryStoring &history, const CloudHistoryRecordDraft &record)
{
    std::optional<HistorySaveResult> saved;
    history.saveCloudRecord(record, [&saved](HistorySaveResult result) { saved = result; });
    processEventsUntil([&saved] { return saved.has_value(); });
    return saved.value_or(HistorySaveResult::ignored);
}

} // namespace Quillo
