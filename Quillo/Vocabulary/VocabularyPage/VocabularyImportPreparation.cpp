/*
 * Runs one import reading at a time and reports its preview or error by signal. Each run carries
 * its own id, and reset() replaces the current one, so a run that ends late finds a mismatch and
 * stays silent. A start() during a run is ignored.
 */
#include "Vocabulary/VocabularyPage/VocabularyImportPreparation.h"

#include <utility>

namespace Quillo {

void VocabularyImportPreparation::start(Read read)
{
    if (m_isPreparing)
        return;
    const QUuid id = QUuid::createUuid();
    preparationID = id;
    setPreparing(true);
    task = TaskHandle::start(
        this,
        [id, read = std::move(read)](
            TaskTarget<VocabularyImportPreparation> self) -> QCoro::Task<> {
            const VocabularyImportPreviewResult preview = co_await read(self.stopToken());
            // The object may be gone after the wait, so self is tested before its id is read.
            if (!self || self->preparationID != id)
                co_return;
            self->task.detach();
            self->setPreparing(false);
            if (self.stopToken().stop_requested())
                co_return;
            if (preview)
                Q_EMIT self->previewReady(preview.value());
            else if (!isCancellation(preview.error()))
                Q_EMIT self->failed(std::get<PersonalVocabularyTransferError>(preview.error()));
        },
        id);
}

void VocabularyImportPreparation::reset()
{
    preparationID = QUuid::createUuid();
    task = {};
    setPreparing(false);
}

void VocabularyImportPreparation::setPreparing(bool preparing)
{
    if (m_isPreparing == preparing)
        return;
    m_isPreparing = preparing;
    Q_EMIT isPreparingChanged();
}

} // namespace Quillo
