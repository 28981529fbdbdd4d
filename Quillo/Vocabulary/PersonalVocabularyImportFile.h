#pragma once

#include "Support/Result.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <atomic>
#include <stop_token>

namespace Quillo {

using VocabularyImportFileResult = VocabularySourceResult;

// The preview of the raw terms of the file at `path` against `currentItems`: the file is read
// and the preview built on a worker thread; the caller's thread only waits. Stopping `stop`
// ends the wait at once with a cancellation and tells the worker to give up.
QCoro::Task<VocabularyImportPreviewResult> loadVocabularyImportFile(QString path,
    PersonalVocabularyTransferFormat format, QList<PersonalVocabularyTerm> currentItems,
    std::stop_token stop);

// The blocking read behind it: at most one byte more than the limit is read, so an oversized
// file costs one bounded read. Whatever is at the path, nothing waits: a path that is not a
// regular file when it is opened (a folder, a pipe or a device, whose read might never end), or
// one that cannot be opened or read, is `unreadableFile`. `cancelled` is checked before and
// after the read.
VocabularyImportFileResult readVocabularyImportFile(const QString &path,
    PersonalVocabularyTransferFormat format, const std::atomic<bool> &cancelled);

} // namespace Quillo
