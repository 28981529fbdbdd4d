#include "Vocabulary/VocabularyPage/VocabularyExportFile.h"

#include <QSaveFile>

namespace Quillo {

bool writeVocabularyExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace Quillo
