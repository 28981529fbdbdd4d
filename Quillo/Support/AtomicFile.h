#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

// Whole files replaced in one step: the bytes go to a temporary file beside the target, which
// takes the target's name only once every byte has been written. QSaveFile alone commits a file
// whose buffered bytes never reached the disk (a full disk) and puts the cut file in place, so
// every file of ours that is replaced whole is written here.
namespace Quillo::AtomicFile {

// Writes `bytes` to `file` and flushes them to the system; whether all of them got there.
bool writeAll(QFileDevice &file, QByteArrayView bytes);

// Replaces the file at `path` with `bytes`, the new file given `permissions` (when set) before
// its first byte. Whether it was replaced; a failed write leaves the old file as it was.
// Blocking.
bool replace(const QString &path, QByteArrayView bytes,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace Quillo::AtomicFile
