/*
 * Checks that AtomicFile::replace either puts the new contents in place whole or reports failure
 * and leaves the old file as it was. The fixture gives each test an empty temporary folder, reads
 * the file back and lists the folder, so a leftover temporary file shows up as well.
 * AtomicFile::writeAll is tested on open devices.
 */
#include "Support/AtomicFile.h"

#include "Fakes/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class AtomicFileTest : public testing::Test
{
protected:
    QString path() const { return folder.filePath(u"file.json"_s); }

    // A missing file and an empty one both read as empty here; filesInFolder tells them apart.
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList filesInFolder() const
    {
        // Hidden files are listed too, so a temporary file with a leading dot cannot go unnoticed.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir folder;
};

TEST_F(AtomicFileTest, ReplacesTheFileWithTheBytesAndPermissionsGiven)
{
    ASSERT_TRUE(AtomicFile::replace(path(), "old"));
    ASSERT_TRUE(AtomicFile::replace(
        path(), "new contents", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(contents(), "new contents");
    // Qt reports the owner's rights a second time as Owner flags. The mask drops those and keeps
    // user, group and others, so group and others must have no rights.
    EXPECT_EQ(QFileInfo(path()).permissions() & QFileDevice::Permissions(0x0777),
        QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(filesInFolder(), QStringList {u"file.json"_s});
}

// Small writes stay in Qt's buffer until the commit, where a full disk used to go unnoticed: the
// cut or empty file replaced the old one and the write was reported done.
TEST_F(AtomicFileTest, AWriteThatDoesNotReachTheDiskKeepsTheOldFile)
{
    const QByteArray old = "{\"interfaceLanguage\": {\"string\": \"de\"}}\n";
    // The new contents are 40 bytes long: with room for 0 nothing fits, with room for 10 a cut
    // file would result.
    for (const rlim_t room : {rlim_t(0), rlim_t(10)}) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(AtomicFile::replace(path(), old));
        bool replaced = true;
        {
            // The inner block ends the shortage before the checks and before the next round writes
            // the old contents again.
            const FullDisk full(room);
            replaced
                = AtomicFile::replace(path(), "{\"interfaceLanguage\": {\"string\": \"fr\"}}\n");
        }
        EXPECT_FALSE(replaced);
        EXPECT_EQ(contents(), old);
        EXPECT_EQ(filesInFolder(), QStringList {u"file.json"_s}) << "no temporary file is left";
    }
}

TEST_F(AtomicFileTest, WriteAllReportsBytesTheDeviceCouldNotTake)
{
    // This Linux device opens normally but fails every write for lack of space. Few bytes would
    // just sit in QFile's buffer, so the failure shows only if writeAll flushes.
    QFile full(u"/dev/full"_s);
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_FALSE(AtomicFile::writeAll(full, "a few bytes"));

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(AtomicFile::writeAll(file, "a few bytes"));
    // The file is still open here, so the bytes are read through a second handle.
    EXPECT_EQ(contents(), "a few bytes") << "the bytes are on their way before it returns";
}

} // namespace
