#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace Quillo {

// Writes `content` to the file `name` in `folder`, replacing one there, and returns its path; a
// write that fails fails the running test.
QString writeFolderFile(
    const QTemporaryDir &folder, const QString &name, const QByteArray &content);

} // namespace Quillo
