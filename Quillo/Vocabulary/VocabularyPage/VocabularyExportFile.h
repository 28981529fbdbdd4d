#pragma once

#include <QByteArray>
#include <QString>

namespace Quillo {

// Writes an export to `path` through a temporary file that replaces it only once complete, so a
// failed write leaves whatever was there. Blocking: run off the interface thread. Whether the
// file was saved.
bool writeVocabularyExportFile(const QString &path, const QByteArray &bytes);

} // namespace Quillo
