#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace Quillo {

// A finished recording as it reaches the history: the AAC file, still in the archive folder, and
// the facts the upload metadata carries.
struct RecordingArchiveResult
{
    QUrl url;
    // The duration given to the archive's finish, in whole milliseconds.
    qint64 durationMS = 0;
    // The file's size, at least 1.
    qint64 bytes = 0;
    // SHA-256 of the file's bytes, 64 lower-case hexadecimal digits.
    QString sha256;

    bool operator==(const RecordingArchiveResult &) const = default;
};

} // namespace Quillo
