#include "Vocabulary/PersonalVocabularyImportFile.h"

#include "Vocabulary/VocabularySourceRead.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace Quillo {

VocabularyImportFileResult readVocabularyImportFile(const QString &path,
    PersonalVocabularyTransferFormat format, const std::atomic<bool> &cancelled)
{
    if (cancelled)
        return Cancellation {};
    if (!QFileInfo(path).isFile())
        return PersonalVocabularyTransferError::unreadableFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PersonalVocabularyTransferError::unreadableFile;
    const QByteArray bytes = file.read(maximumVocabularyImportBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return PersonalVocabularyTransferError::unreadableFile;
    if (cancelled)
        return Cancellation {};
    auto terms = decodeVocabularyImportData(bytes, format);
    if (!terms)
        return terms.error();
    return std::move(terms).value();
}

QCoro::Task<VocabularyImportFileResult> loadVocabularyImportFile(
    QString path, PersonalVocabularyTransferFormat format, std::stop_token stop)
{
    return readVocabularySourceOffThread(
        [path = std::move(path), format](const std::atomic<bool> &cancelled) {
            return readVocabularyImportFile(path, format, cancelled);
        },
        std::move(stop));
}

} // namespace Quillo
