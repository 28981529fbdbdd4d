#include "Support/AtomicFile.h"

#include <QSaveFile>

namespace Quillo::AtomicFile {

bool writeAll(QFileDevice &file, QByteArrayView bytes)
{
    // Bytes within the device's buffer are written, and fail, only when it is flushed.
    return file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush()
        && file.error() == QFileDevice::NoError;
}

bool replace(
    const QString &path, QByteArrayView bytes, std::optional<QFileDevice::Permissions> permissions)
{
    // An uncommitted file is removed with its QSaveFile.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (permissions && !file.setPermissions(*permissions))
        return false;
    return writeAll(file, bytes) && file.commit();
}

} // namespace Quillo::AtomicFile
