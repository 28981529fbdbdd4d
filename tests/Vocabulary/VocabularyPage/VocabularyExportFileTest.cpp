/*
 * Checks that an export which runs out of disk space reports failure and leaves the earlier export
 * at the same path byte for byte as it was.
 */
#include "Vocabulary/VocabularyPage/VocabularyExportFile.h"

#include "Fakes/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

QByteArray exportedBytes(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so a missing export fails the comparison with
    // "Orbit\n".
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VocabularyExportFileTest, AnExportThatDoesNotReachTheDiskFailsAndKeepsTheFileThere)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"Quillo-Personal-Dictionary-2026-03-05.txt"_s);
    ASSERT_TRUE(writeVocabularyExportFile(path, "Orbit\n"));
    EXPECT_EQ(exportedBytes(path), "Orbit\n");

    bool saved = true;
    {
        const FullDisk full(4);
        saved = writeVocabularyExportFile(path, "Apogee\nPerigee\n");
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(exportedBytes(path), "Orbit\n");
    // Hidden files are listed too, so a partly written file left beside the export would fail the
    // test.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {u"Quillo-Personal-Dictionary-2026-03-05.txt"_s});
}

} // namespace
