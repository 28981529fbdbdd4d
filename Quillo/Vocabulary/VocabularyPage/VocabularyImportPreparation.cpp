#include "Vocabulary/VocabularyPage/VocabularyImportPreparation.h"

#include <utility>

namespace Quillo {

void VocabularyImportPreparation::start(
    PersonalVocabularyImportSource source, Read read, QList<PersonalVocabularyTerm> currentItems)
{
    if (m_isPreparing)
        return;
    const QUuid id = QUuid::createUuid();
    preparationID = id;
    setPreparing(true);
    task = TaskHandle::start(
        this,
        [id, source, read = std::move(read), items = std::move(currentItems)](
            TaskTarget<VocabularyImportPreparation> self) -> QCoro::Task<> {
            const VocabularySourceResult terms = co_await read(self.stopToken());
            if (!self || self->preparationID != id)
                co_return;
            self->task.detach();
            self->setPreparing(false);
            if (self.stopToken().stop_requested())
                co_return;
            if (terms)
                Q_EMIT self->previewReady(
                    buildVocabularyImportPreview(source, terms.value(), items));
            else if (!isCancellation(terms.error()))
                Q_EMIT self->failed(std::get<PersonalVocabularyTransferError>(terms.error()));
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
