/*
 * Exercises the on-disk cache that keeps one vocabulary snapshot per environment and user as a
 * JSON file. The fixture works under a fresh temporary folder, and file() builds the path where a
 * save must land, so tests can copy, damage or block that file behind the cache's back and then
 * see what load and save report. A load that does not accept the file gives nothing, and a save
 * that fails leaves the earlier file in place.
 */
#include "Vocabulary/PersonalVocabularyCache.h"

#include "Fakes/FullDisk.h"
#include "Fakes/VocabularyTerms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class PersonalVocabularyCacheTest : public testing::Test
{
protected:
    // Two folders below the temporary one, neither created here: the cache has to make them on its
    // first save.
    QString root() const { return directory.path() + u"/Quillo/PersonalVocabulary"_s; }
    QString file(const QString &environment, const QString &userID) const
    {
        return root() + u'/' + environment + u'/' + userID + u".json"_s;
    }

    QTemporaryDir directory;
    // Built from root(), which reads directory, so directory has to stay declared above it.
    PersonalVocabularyCache cache {root()};
    const PersonalVocabularySnapshot snapshot = vocabularySnapshot({u"Orbit"_s, u"Quillo"_s}, 7);
};

TEST_F(PersonalVocabularyCacheTest, ASavedSnapshotLoadsEqualForItsOwnEnvironmentAndUserOnly)
{
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    EXPECT_EQ(cache.load(u"production"_s, u"user1"_s), snapshot);
    EXPECT_FALSE(cache.load(u"production"_s, u"user2"_s));
    EXPECT_FALSE(cache.load(u"staging"_s, u"user1"_s));

    // The envelope names what it was written for: a copied or moved file is not taken.
    ASSERT_TRUE(QFile::copy(file(u"production"_s, u"user1"_s), file(u"production"_s, u"user2"_s)));
    EXPECT_FALSE(cache.load(u"production"_s, u"user2"_s));
    ASSERT_TRUE(QDir().mkpath(root() + u"/staging"_s));
    ASSERT_TRUE(QFile::copy(file(u"production"_s, u"user1"_s), file(u"staging"_s, u"user1"_s)));
    EXPECT_FALSE(cache.load(u"staging"_s, u"user1"_s));
}

TEST_F(PersonalVocabularyCacheTest, FolderAndFileArePrivateEvenAfterWiderPermissions)
{
    const QString folder = root() + u"/production"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    // Qt's hex digits stand for owner, user, group and others, so 0x7755 is an ordinary 0755
    // folder that others can list. The save has to narrow a folder it did not create.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    // Owner and user bits both appear because Qt reports the current user's rights next to the
    // owner's. What is left is 0700 for the folder and 0600 for the file.
    EXPECT_EQ(QFileInfo(folder).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(QFileInfo(file(u"production"_s, u"user1"_s)).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
}

TEST_F(PersonalVocabularyCacheTest, NamesThatAreNotPlainReadAndWriteNothing)
{
    // A slash would add a folder level, and a NUL would end the path early in the system calls.
    // The _s literal carries its length, so the NUL really reaches the cache.
    for (const QString &userID : {u".."_s, u"."_s, u"a/b"_s, u""_s, u"a\u0000b"_s}) {
        SCOPED_TRACE(userID.toStdString());
        EXPECT_FALSE(cache.save(snapshot, u"production"_s, userID));
        EXPECT_FALSE(cache.load(u"production"_s, userID));
    }
    // As an environment, .. would be a path step of its own and climb out of root().
    EXPECT_FALSE(cache.save(snapshot, u".."_s, u"user1"_s));
    // Not even the folders on the way may have been created by a refused save.
    EXPECT_TRUE(QDir(directory.path()).isEmpty());
}

TEST_F(PersonalVocabularyCacheTest, OnlyValidSnapshotsAreWrittenAndRead)
{
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    PersonalVocabularySnapshot wider = snapshot;
    // The limits are part of the validity check: 5000 differs from the 4000 that the cache
    // accepts, although the terms themselves are fine.
    wider.limits.maxTotalCharacters = 5000;
    EXPECT_FALSE(cache.save(wider, u"production"_s, u"user1"_s));
    // The old file stayed.
    EXPECT_EQ(cache.load(u"production"_s, u"user1"_s), snapshot);

    const QString path = file(u"production"_s, u"user1"_s);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray contents = written.readAll();
    written.close();
    struct Case
    {
        const char *name;
        QByteArray contents;
    };
    // These edits rely on the exact text the cache writes, with no space after the colon and a
    // time of 09:30:00Z.
    QByteArray widerLimits = contents;
    widerLimits.replace("\"max_total_characters\":4000", "\"max_total_characters\":4001");
    QByteArray fractionalDate = contents;
    fractionalDate.replace("09:30:00Z", "09:30:00.5Z");
    const Case cases[] = {
        {"truncated", contents.left(contents.size() / 2)},
        {"other limits", widerLimits},
        {"fractional seconds", fractionalDate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QByteArray::replace does nothing when the text is not found; without this check such a
        // case would test the intact file.
        ASSERT_NE(c.contents, contents);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(c.contents);
        // Closing flushes the bytes, so the load sees the whole damaged file.
        written.close();
        EXPECT_FALSE(cache.load(u"production"_s, u"user1"_s));
    }
    // The next save replaces what could not be read.
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    EXPECT_EQ(cache.load(u"production"_s, u"user1"_s), snapshot);
}

TEST_F(PersonalVocabularyCacheTest, RemoveDeletesTheFileAndNeverFails)
{
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    cache.remove(u"production"_s, u"user1"_s);
    // The second call finds no file and has to pass quietly.
    cache.remove(u"production"_s, u"user1"_s);
    EXPECT_FALSE(QFileInfo::exists(file(u"production"_s, u"user1"_s)));
    EXPECT_TRUE(QFileInfo(root() + u"/production"_s).isDir());
}

TEST_F(PersonalVocabularyCacheTest, AFailedCommitFailsTheSave)
{
    // A folder where the file should go: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(file(u"production"_s, u"user1"_s)));
    EXPECT_FALSE(cache.save(snapshot, u"production"_s, u"user1"_s));
}

TEST_F(PersonalVocabularyCacheTest, ASaveThatDoesNotReachTheDiskFailsAndKeepsTheOldFile)
{
    ASSERT_TRUE(cache.save(snapshot, u"production"_s, u"user1"_s));
    QFile saved(file(u"production"_s, u"user1"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    // Differs from the saved snapshot in one term and in its revision, so a replaced file would
    // show.
    const PersonalVocabularySnapshot larger = vocabularySnapshot({u"Orbit"_s, u"Apogee"_s}, 8);
    // Starts as true, so that the check below needs a failure reported by the save.
    bool written = true;
    {
        // Lives for this block alone, so the reads that follow run without it.
        const FullDisk full(64);
        written = cache.save(larger, u"production"_s, u"user1"_s);
    }
    EXPECT_FALSE(written);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    EXPECT_EQ(cache.load(u"production"_s, u"user1"_s), snapshot);
    // Hidden files are listed too, so a temporary file left by the failed save would be found.
    EXPECT_EQ(QDir(root() + u"/production"_s).entryList(QDir::Files | QDir::Hidden),
        QStringList {u"user1.json"_s});
}

} // namespace
