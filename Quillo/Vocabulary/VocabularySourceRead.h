#pragma once

#include "Support/DetachedWork.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QCoroTask>

#include <atomic>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

// The preview of a read, or a cancellation when the wait for it was stopped.
inline QCoro::Task<VocabularyImportPreviewResult> previewOrCancellation(
    QCoro::Task<std::optional<VocabularyImportPreviewResult>> read)
{
    std::optional<VocabularyImportPreviewResult> preview = co_await std::move(read);
    if (!preview)
        co_return Cancellation {};
    co_return std::move(*preview);
}

// Runs the blocking `read(cancelled)` of a source's raw terms, then builds their preview against
// `currentItems`, on a thread of its own while the calling thread only waits. Stopping `stop`
// ends the wait at once with a cancellation and sets `cancelled` for the read to give up; the
// quit never waits for a read nobody waits for. Not a coroutine itself: the work is made outside
// any co_await expression (see runDetached).
template<typename Read>
QCoro::Task<VocabularyImportPreviewResult> previewVocabularySourceOffThread(Read read,
    PersonalVocabularyImportSource source, QList<PersonalVocabularyTerm> currentItems,
    std::stop_token stop)
{
    return previewOrCancellation(runDetached<VocabularyImportPreviewResult>(
        [read = std::move(read), source, items = std::move(currentItems)](
            const std::atomic<bool> &cancelled) -> VocabularyImportPreviewResult {
            const VocabularySourceResult terms = read(cancelled);
            if (!terms)
                return terms.error();
            return buildVocabularyImportPreview(source, terms.value(), items);
        },
        std::move(stop)));
}

} // namespace Quillo
