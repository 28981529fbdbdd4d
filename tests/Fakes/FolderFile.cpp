/*
 * Creates test files, reporting failures as non-fatal expectations so that the path is returned
 * either way.
 */
#include "Fakes/FolderFile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace Quillo {

QString writeFolderFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(content), content.size());
    // Leaving the function destroys `file`, which flushes and closes it before the caller uses the
    // path.
    return path;
}

} // namespace Quillo
