/*
 * Reads an import file up to a fixed size, decodes it into raw terms and passes them on to the
 * preview helper, which runs the read away from the caller's thread. A stop that arrives during
 * the read takes effect before decoding starts.
 */
#include "Vocabulary/PersonalVocabularyImportFile.h"

#include "Support/RegularFile.h"
#include "Vocabulary/VocabularySourceRead.h"

#include <utility>

namespace Quillo {

VocabularyImportFileResult readVocabularyImportFile(const QString &path,
    PersonalVocabularyTransferFormat format, const std::atomic<bool> &cancelled)
{
    if (cancelled)
        return Cancellation {};
    auto file = RegularFile::open(path);
    if (!file)
        return PersonalVocabularyTransferError::unreadableFile;
    // With a limit of N bytes, a file of exactly N gives N and a larger one gives N + 1, so an
    // oversized file is not mistaken for a complete one.
    const std::optional<QByteArray> bytes = file.value().read(maximumVocabularyImportBytes + 1);
    if (!bytes)
        return PersonalVocabularyTransferError::unreadableFile;
    if (cancelled)
        return Cancellation {};
    auto terms = decodeVocabularyImportData(*bytes, format);
    if (!terms)
        return terms.error();
    return std::move(terms).value();
}

QCoro::Task<VocabularyImportPreviewResult> loadVocabularyImportFile(QString path,
    PersonalVocabularyTransferFormat format, QList<PersonalVocabularyTerm> currentItems,
    std::stop_token stop)
{
    return previewVocabularySourceOffThread(
        [path = std::move(path), format](const std::atomic<bool> &cancelled) {
            return readVocabularyImportFile(path, format, cancelled);
        },
        format == PersonalVocabularyTransferFormat::csv ? PersonalVocabularyImportSource::csv
                                                        : PersonalVocabularyImportSource::txt,
        std::move(currentItems), std::move(stop));
}

} // namespace Quillo
