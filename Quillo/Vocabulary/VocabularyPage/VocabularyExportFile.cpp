/*
 * Hands the path and bytes to AtomicFile and returns its result unchanged.
 */
#include "Vocabulary/VocabularyPage/VocabularyExportFile.h"

#include "Support/AtomicFile.h"

namespace Quillo {

bool writeVocabularyExportFile(const QString &path, const QByteArray &bytes)
{
    return AtomicFile::replace(path, bytes);
}

} // namespace Quillo
