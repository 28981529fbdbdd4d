/*
 * Exercises the on-disk queue of history uploads against real temporary folders. An enqueue moves
 * a recording in and writes a JSON entry beside it, both named by the stem of the record's id,
 * under root/environment/user; a listing reads the entries back, tidies the folder and repairs its
 * mode. The tests look at the files themselves as well as at the results, since modes, leftovers
 * and untouched neighbours do not show in a return value. Where a file must be unreadable, the
 * test first gives up root's override of permissions.
 */
#include "History/CloudHistoryOutbox.h"

#include "Fakes/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The mode bits of a file, or 0 when it cannot be examined, so a missing file fails a comparison
// with 0600 or 0700.
mode_t permissions(const QString &path)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A failed ASSERT in a void helper leaves the helper alone: the calling test is marked failed but
// runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void setModified(const QString &path, const QDateTime &time)
{
    // ReadWrite keeps the contents, which WriteOnly would truncate, and Qt sets file times on an
    // open file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// While it lives, this thread is refused files by their permissions as any user is: root sets
// aside its capabilities that override them, which stay permitted and come back afterwards.
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced()
    {
        // If the capabilities cannot be read, nothing is changed and holds() stays false, so tests
        // assert it before relying on the guard.
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        // Bits are cleared in the effective set alone. Both capabilities, numbers 1 and 2, lie in
        // word 0, with masks 2 and 4. Leaving the permitted set as it is lets the destructor raise
        // them again.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        enforced = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FilePermissionsEnforced()
    {
        if (enforced)
            ::syscall(SYS_capset, &header, saved);
    }
    Q_DISABLE_COPY_MOVE(FilePermissionsEnforced)

    bool holds() const { return enforced; }

private:
    // Process id 0 means the calling thread. Version 3 describes 64 capabilities, as two 32-bit
    // words per set, hence the two-element arrays.
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] {};
    bool enforced = false;
};

// The default id is made anew at each call, so two plain calls queue two records. The time has no
// fraction, because storing drops it and the payload read back would no longer equal this one.
CloudHistoryUpload upload(const QUuid &id = QUuid::createUuid())
{
    CloudHistoryUpload payload;
    payload.clientRecordID = id;
    payload.occurredAt = QDateTime(QDate(2025, 3, 1), QTime(8, 9, 10), Qt::UTC);
    payload.text = u"Hello"_s;
    return payload;
}

// Gives each test its own empty root and a separate folder for recordings, both deleted with the
// fixture.
class CloudHistoryOutboxTest : public testing::Test
{
protected:
    // Writes a recording under a fresh name, so that what it is called after queuing can come from
    // the record's id alone.
    QString recording(const QString &folder, const QByteArray &bytes = "audio")
    {
        const QString path
            = folder + u"/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".m4a"_s;
        writeFile(path, bytes);
        return path;
    }

    // The folder the outbox uses for this environment and user. It does not exist until an enqueue
    // or the test makes it.
    QString account() const { return root.path() + u"/production/abc123"_s; }

    // The root is declared before the outbox, which takes its path while being constructed.
    QTemporaryDir root;
    QTemporaryDir source;
    CloudHistoryOutbox outbox {root.path()};
};

TEST_F(CloudHistoryOutboxTest, QueuesTheRecordingAndItsMetadataPrivately)
{
    // The runtime folder is often another file system: the move falls back to a copy there.
    QStringList folders {source.path()};
    if (QDir(u"/dev/shm"_s).exists())
        folders.append(u"/dev/shm"_s);
    for (const QString &folder : folders) {
        const QString from = recording(folder);
        const CloudHistoryUpload payload = upload();
        const auto queued = outbox.enqueue(payload, from, u"production"_s, u"abc123"_s);
        ASSERT_TRUE(queued) << folder.toStdString();
        const QString stem = CloudHistoryOutbox::stem(payload.clientRecordID);
        EXPECT_EQ(queued.value().audioFilename, stem + u".m4a"_s);
        // The recording is moved, not copied: the source has to be gone on either file system.
        EXPECT_FALSE(QFile::exists(from)) << folder.toStdString();
        EXPECT_EQ(permissions(root.path() + u"/production"_s), 0700u);
        EXPECT_EQ(permissions(account()), 0700u);
        EXPECT_EQ(permissions(account() + u'/' + stem + u".json"_s), 0600u);
        EXPECT_EQ(permissions(account() + u'/' + stem + u".m4a"_s), 0600u);
        QFile audio(account() + u'/' + stem + u".m4a"_s);
        ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
        EXPECT_EQ(audio.readAll(), "audio");
    }
}

TEST_F(CloudHistoryOutboxTest, ASecondEnqueueReplacesBothFiles)
{
    // Both enqueues carry the same record id and thus the same stem, so the later text and audio
    // take the place of the earlier ones and a single entry is listed.
    const CloudHistoryUpload first = upload();
    ASSERT_TRUE(
        outbox.enqueue(first, recording(source.path(), "one"), u"production"_s, u"abc123"_s));
    CloudHistoryUpload second = first;
    second.text = u"Second"_s;
    ASSERT_TRUE(
        outbox.enqueue(second, recording(source.path(), "two"), u"production"_s, u"abc123"_s));
    const auto pending = outbox.pendingUploads(u"production"_s, u"abc123"_s);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].payload.text, u"Second"_s);
    QFile audio(account() + u'/' + CloudHistoryOutbox::stem(first.clientRecordID) + u".m4a"_s);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    EXPECT_EQ(audio.readAll(), "two");

    const auto withoutAudio = outbox.enqueue(upload(), std::nullopt, u"production"_s, u"abc123"_s);
    ASSERT_TRUE(withoutAudio);
    EXPECT_EQ(withoutAudio.value().audioFilename, std::nullopt);
}

TEST_F(CloudHistoryOutboxTest, RefusesUnsafeFolderNames)
{
    const QString letters64(64, u'a');
    // The names become path components. 64 letters pass and 65 do not; a slash, a space, an empty
    // name and the dot names are refused, while letters beyond ASCII, digits, underscore, hyphen
    // and an inner dot are accepted.
    const struct
    {
        QString environment;
        QString userID;
        bool accepted;
    } cases[] = {
        {u"production"_s, letters64 + u"a"_s, false},
        {u"production"_s, u"a/b"_s, false},
        {u"production"_s, u"a b"_s, false},
        {u""_s, u"abc"_s, false},
        {u"."_s, u"abc"_s, false},
        {u"production"_s, u".."_s, false},
        {u"production"_s, letters64, true},
        {u"production"_s, u"j\u00F6rg_\u00E9-1.x"_s, true},
    };
    for (const auto &example : cases) {
        const auto queued
            = outbox.enqueue(upload(), std::nullopt, example.environment, example.userID);
        EXPECT_EQ(bool(queued), example.accepted) << example.userID.toStdString();
    }
    // A refusal must come before any folder is made: "a/b" would otherwise have left a folder "a",
    // and the environments refused would show up beside "production".
    EXPECT_FALSE(QFile::exists(root.path() + u"/production/a"_s));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList {u"production"_s});
}

TEST_F(CloudHistoryOutboxTest, ListsOnlyJsonFilesAndDropsUndecodableOnes)
{
    const CloudHistoryUpload kept = upload();
    ASSERT_TRUE(outbox.enqueue(kept, recording(source.path()), u"production"_s, u"abc123"_s));
    // The suffix is matched by case, so X.JSON is not an entry and stays, although its contents
    // would not decode either.
    writeFile(account() + u"/X.JSON"_s, "{}");
    writeFile(account() + u"/notes.txt"_s, "{}");
    // This is valid JSON with an empty payload. It can never be uploaded, so the listing deletes
    // it together with the recording of the same stem.
    writeFile(account() + u"/broken.json"_s, "{\"payload\": {}}");
    writeFile(account() + u"/broken.m4a"_s, "audio");

    const auto pending = outbox.pendingUploads(u"production"_s, u"abc123"_s);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].payload, kept);
    EXPECT_TRUE(QFile::exists(account() + u"/X.JSON"_s));
    EXPECT_TRUE(QFile::exists(account() + u"/notes.txt"_s));
    EXPECT_FALSE(QFile::exists(account() + u"/broken.json"_s));
    EXPECT_FALSE(QFile::exists(account() + u"/broken.m4a"_s));
}

TEST_F(CloudHistoryOutboxTest, AnUnreadableEntryIsSkippedAndKept)
{
    ASSERT_TRUE(outbox.enqueue(upload(), std::nullopt, u"production"_s, u"abc123"_s));
    const QString locked = account() + u"/locked.json"_s;
    // The contents would not decode, so if the file were read it would be deleted. Being kept
    // shows that a failure to read is told apart from a bad entry.
    writeFile(locked, "{}");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    const FilePermissionsEnforced enforced;
    ASSERT_TRUE(enforced.holds());
    // Confirms that the guard works; as root, the file would otherwise open and the test would
    // check another case.
    ASSERT_FALSE(QFile(locked).open(QIODevice::ReadOnly));
    EXPECT_EQ(outbox.pendingUploads(u"production"_s, u"abc123"_s).size(), 1);
    EXPECT_TRUE(QFile::exists(locked));
}

TEST_F(CloudHistoryOutboxTest, RepairsTheAccountFolderPermissions)
{
    ASSERT_TRUE(QDir().mkpath(account()));
    ::chmod(QFile::encodeName(account()).constData(), 0755);
    // The folder is empty, so the repair does not depend on there being anything to list.
    EXPECT_TRUE(outbox.pendingUploads(u"production"_s, u"abc123"_s).isEmpty());
    EXPECT_EQ(permissions(account()), 0700u);
}

TEST_F(CloudHistoryOutboxTest, TightensTheFoldersOfOursAndRefusesALinkedAccountFolder)
{
    // An outbox root left open by an earlier version.
    const QString cloudHistory = root.path() + u"/CloudHistory"_s;
    ASSERT_TRUE(QDir().mkpath(cloudHistory));
    ::chmod(QFile::encodeName(cloudHistory).constData(), 0777);
    const CloudHistoryOutbox rooted(cloudHistory);
    ASSERT_TRUE(rooted.enqueue(upload(), std::nullopt, u"production"_s, u"abc123"_s));
    EXPECT_EQ(permissions(cloudHistory), 0700u);

    // The parent has to exist for the link to be made. QTemporaryDir creates its folder as 0700,
    // so the target is opened to 0755 next, to let a change of its mode show.
    ASSERT_TRUE(QDir().mkpath(root.path() + u"/production"_s));
    ::chmod(QFile::encodeName(source.path()).constData(), 0755);
    ASSERT_TRUE(QFile::link(source.path(), account()));
    EXPECT_FALSE(outbox.enqueue(upload(), std::nullopt, u"production"_s, u"abc123"_s));
    EXPECT_TRUE(outbox.pendingUploads(u"production"_s, u"abc123"_s).isEmpty());
    // The link is not followed: the target keeps its mode and receives no file.
    EXPECT_EQ(permissions(source.path()), 0755u);
    EXPECT_TRUE(QDir(source.path()).isEmpty());
}

// A kill between two steps of an enqueue leaves files that no entry completes; the next listing
// removes those older than itself.
TEST_F(CloudHistoryOutboxTest, AListingRemovesWhatACutOffWriteLeft)
{
    ManualClock clock;
    const CloudHistoryOutbox clocked(root.path(), clock);
    const CloudHistoryUpload queued = upload();
    ASSERT_TRUE(clocked.enqueue(queued, recording(source.path()), u"production"_s, u"abc123"_s));
    const QString queuedAudio = CloudHistoryOutbox::stem(queued.clientRecordID) + u".m4a"_s;
    // An entry that exists but cannot be read still lays claim to the recording of its stem, so
    // the listing must judge by the entry's name and not by its contents.
    const QString unreadable = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeFile(account() + u'/' + unreadable + u".json"_s, "{}");
    ::chmod(QFile::encodeName(account() + u'/' + unreadable + u".json"_s).constData(), 0);

    // File times are set one second to either side of the manual clock, which the listing takes as
    // its own time, so the outcome does not hang on how fast the test runs.
    const QDateTime before = clock.now().addSecs(-1);
    const QDateTime after = clock.now().addSecs(1);
    // Each row names a file, its age relative to the listing and whether it survives. A newer file
    // may belong to an enqueue still under way, so its age protects it.
    const struct
    {
        const char *name;
        QString file;
        QDateTime modified;
        bool kept;
    } cases[] = {
        {"a recording moved in before its entry", u"a.m4a"_s, before, false},
        {"a copy cut off before it took its name", u"b.m4a.partial"_s, before, false},
        {"an entry cut off before it took its name", u"c.json.partial"_s, before, false},
        {"a recording newer than the listing", u"d.m4a"_s, after, true},
        {"a temporary file newer than the listing", u"e.m4a.partial"_s, after, true},
        {"the recording of a queued entry", queuedAudio, before, true},
        {"the recording of an entry that cannot be read", unreadable + u".m4a"_s, before, true},
        {"a file of another kind", u"notes.txt"_s, before, true},
    };
    for (const auto &c : cases) {
        const QString path = account() + u'/' + c.file;
        // The queued recording is there already and gets a new time alone; overwriting it is not
        // needed.
        if (!QFile::exists(path))
            writeFile(path, "partial");
        setModified(path, c.modified);
    }

    // Taken after the files are prepared, so the setup still runs with full rights.
    const FilePermissionsEnforced enforced;
    ASSERT_TRUE(enforced.holds());
    const auto pending = clocked.pendingUploads(u"production"_s, u"abc123"_s);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].payload, queued);
    for (const auto &c : cases)
        EXPECT_EQ(QFile::exists(account() + u'/' + c.file), c.kept) << c.name;
}

TEST_F(CloudHistoryOutboxTest, RemovesOnlyWhatItNames)
{
    const CloudHistoryUpload first = upload();
    const CloudHistoryUpload second = upload();
    ASSERT_TRUE(outbox.enqueue(first, recording(source.path()), u"production"_s, u"abc123"_s));
    ASSERT_TRUE(outbox.enqueue(second, recording(source.path()), u"production"_s, u"abc123"_s));
    ASSERT_TRUE(outbox.enqueue(upload(), std::nullopt, u"production"_s, u"other"_s));

    // An id that is not queued removes nothing; the call after it takes away the entry and its
    // recording.
    outbox.removeUploadForRecord(QUuid::createUuid(), u"production"_s, u"abc123"_s);
    EXPECT_EQ(outbox.pendingUploads(u"production"_s, u"abc123"_s).size(), 2);
    outbox.removeUploadForRecord(first.clientRecordID, u"production"_s, u"abc123"_s);
    const auto left = outbox.pendingUploads(u"production"_s, u"abc123"_s);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].payload, second);
    EXPECT_FALSE(QFile::exists(
        account() + u'/' + CloudHistoryOutbox::stem(first.clientRecordID) + u".m4a"_s));

    // A stored audio name of another form never reaches the file system.
    const QString outside = source.path() + u"/keep.m4a"_s;
    writeFile(outside, "x");
    PendingHistoryUpload forged = left[0];
    forged.audioFilename = u"../../"_s + QDir(source.path()).dirName() + u"/keep.m4a"_s;
    EXPECT_TRUE(outbox.removeUpload(forged, u"production"_s, u"abc123"_s));
    EXPECT_TRUE(QFile::exists(outside));

    // Removing an account deletes its folder but leaves another user's in the same environment,
    // and an account that never queued anything does not get a folder by being removed.
    outbox.removeAll(u"production"_s, u"abc123"_s);
    EXPECT_FALSE(QFile::exists(account()));
    EXPECT_EQ(outbox.pendingUploads(u"production"_s, u"other"_s).size(), 1);
    outbox.removeAll(u"production"_s, u"never"_s);
    EXPECT_FALSE(QFile::exists(root.path() + u"/production/never"_s));
}

TEST_F(CloudHistoryOutboxTest, AFailedEnqueueLeavesNeitherFile)
{
    const CloudHistoryUpload payload = upload();
    const QString stem = CloudHistoryOutbox::stem(payload.clientRecordID);
    // A folder with something in it stands where the entry's file belongs, so the entry cannot be
    // put in place. The recording that was moved in ahead of it must not stay behind.
    ASSERT_TRUE(QDir().mkpath(account() + u'/' + stem + u".json"_s + u"/blocked"_s));
    EXPECT_FALSE(outbox.enqueue(payload, recording(source.path()), u"production"_s, u"abc123"_s));
    EXPECT_FALSE(QFile::exists(account() + u'/' + stem + u".m4a"_s));
    EXPECT_FALSE(
        outbox.enqueue(payload, source.path() + u"/missing.m4a"_s, u"production"_s, u"abc123"_s));
}

} // namespace
