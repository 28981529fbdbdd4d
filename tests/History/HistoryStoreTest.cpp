/*
 * Runs HistoryStore, both cloud-backed and local, against fake collaborators and an outbox that
 * writes real files into a temporary folder. The fixture owns the collaborators and shares them
 * with the stores it makes, so a test steers a store by changing a fake's public state, such as
 * `client->holding`, `client->failures` or `client->server`, and then calling settle() to run the
 * event loop and the outbox's worker. A typical test signs in, saves a draft, looks at the outbox
 * through queued() while the server's answers are held, then releases them and checks what the
 * server and the list received. Much of the checking lies in the moment: an expectation placed
 * before settle() tells what the store does at once, the one after it what it does when answers
 * arrive.
 */
#include "History/HistoryStore.h"

#include "Fakes/CloudRecordSave.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAudioStreamPlayer.h"
#include "Fakes/FakeCloudHistoryClient.h"
#include "Fakes/FullDisk.h"
#include "Fakes/InMemorySecretStore.h"
#include "Fakes/ManualClock.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "Localization/L10n.h"
#include "Platform/ComputerNaming.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The store holds this object by shared pointer, so a test may change `name` after the store was
// made and the next save carries the new one.
class FixedComputerName final : public ComputerNaming
{
public:
    QString computerName() override { return name; }
    // The blanks around the name are there to be trimmed: UploadFieldsFollowTheSession expects the
    // device name "Studio" from it.
    QString name = u"  Studio  "_s;
};

// Decides which kind of store an Options without a storePath gives: cloud-backed without the
// variable, local and in memory with it.
QProcessEnvironment environment(bool testHost)
{
    // Starts empty instead of from the system's environment, so a variable set on the machine that
    // runs the tests cannot change the kind of store.
    QProcessEnvironment process;
    if (testHost)
        process.insert(u"XCTestConfigurationFilePath"_s, QString());
    return process;
}

// The second value is the user ID, the one that queued() and the outbox's directoryPath() are
// asked with; "alice" is therefore also the name of this account's folder.
const QuilloAccountSession alice {
    u"token-a"_s, u"alice"_s, u"a@example.com"_s, true, u"Alice"_s, u"A"_s};
// The account to switch to in tests that check that nothing of alice's reaches another session.
const QuilloAccountSession bob {u"token-b"_s, u"bob"_s, u"b@example.com"_s, true, u"Bob"_s, u"B"_s};

// A keychain in memory that notes the thread of each read.
class ThreadNotingSecretStore final : public SecretStoring
{
public:
    Result<QByteArray, SecretStoreStatus> read(
        const QString &service, const QString &account) override
    {
        // Reads come from the outbox's worker while the test's own thread may touch the same
        // items, so they are taken one at a time.
        const std::lock_guard lock(mutex);
        // Notes the thread that called, whatever the outcome of the read, so a failed read would
        // count too.
        readThreads.push_back(QThread::currentThread());
        return items.read(service, account);
    }
    SecretStoreStatus write(
        const QString &service, const QString &account, const QByteArray &secret) override
    {
        const std::lock_guard lock(mutex);
        return items.write(service, account, secret);
    }
    SecretStoreStatus remove(const QString &service, const QString &account) override
    {
        const std::lock_guard lock(mutex);
        return items.remove(service, account);
    }

    // Taken by the three methods, and by the test as well where it reaches into `items` directly.
    // It is not recursive: a test that holds it must go to `items`, since calling read() on the
    // same thread would lock it twice.
    std::mutex mutex;
    // One entry for each read, repeats kept, so its size is also the number of reads.
    std::vector<const QThread *> readThreads;
    // Holds the secrets themselves. A test that reads here directly leaves no entry in
    // `readThreads`.
    InMemorySecretStore items;
};

// GoogleTest builds a new fixture for each test, so folders, clock, secrets and server begin
// fresh. The order of the members matters: `outbox` takes its path from `root`, `queue` wraps
// `outbox`, and `identity` is given `secrets`, so each of these must be declared after what it is
// built from.
class HistoryStoreTest : public testing::Test
{
protected:
    // Lets the store's tasks and the fake's answers (each on a later turn) run their course. The
    // store reads and writes the outbox on its worker, which posts each answer back when its
    // call ends.
    void settle()
    {
        // The first round of events lets tasks that have just been started hand their calls to the
        // worker; without it the worker could look idle before it was given anything.
        processPendingEvents();
        // A wait of zero only asks whether the worker is idle. While it is not, the loop waits for
        // it and runs events again, because an answer may start the next call: a finished listing,
        // for example, leads to an upload. It needs `queue`, so a test that has reset that pointer
        // cannot settle any more.
        while (!queue->waitForDone(std::chrono::milliseconds(0))) {
            // Bounds the wait, so a call that never returns fails the test instead of hanging the
            // run.
            if (!queue->waitForDone(hangLimit)) {
                ADD_FAILURE() << "a call on the outbox's worker never ended";
                // ADD_FAILURE does not leave the function, so without this return the loop would
                // go on waiting for the same call.
                return;
            }
            processPendingEvents();
        }
    }

    // The pointers are copied at this moment: a test that wants another `identity` must replace it
    // before it makes the store. The environment name "production" has to match the one queued()
    // and expectOneUploadWithItsAudio() ask for, or they would look into another folder.
    std::unique_ptr<HistoryStore> makeStore(HistoryStore::Options options)
    {
        return std::make_unique<HistoryStore>(std::move(options),
            HistoryStore::Collaborators {
                client, queue, identity, u"production"_s, computer, players.factory(), &clock});
    }
    // The store has no session yet and asks the server nothing until updateSession() gives it one.
    std::unique_ptr<HistoryStore> makeCloudStore()
    {
        HistoryStore::Options options;
        options.process = environment(false);
        return makeStore(std::move(options));
    }

    // Builds a finished dictation whose values change visibly on their way into an upload, so a
    // test can tell that the store converted them. With a recording it writes a real file, which
    // the store then moves or deletes; without one it carries a safe error in its place.
    CloudHistoryRecordDraft draft(const QUuid &id = QUuid::createUuid(), bool withRecording = true)
    {
        CloudHistoryRecordDraft record;
        record.sessionID = id;
        record.text = u"Hello there"_s;
        // The blanks and the line break are trimmed on upload: the source text is expected to
        // arrive as "hello there".
        record.sourceText = u"  hello there \n"_s;
        record.sourceApplication = u"Mail"_s;
        // A cleanup that fell back is uploaded with the processing outcome "failed", although the
        // draft itself is not marked as failed.
        record.metadata = {
            TextProcessingOperation::cleanup, std::nullopt, TextProcessingOutcome::cleanupFallback};
        // This style goes by another name on the server, where the upload's style is "direct".
        record.configuration.style = WritingStyle::light();
        if (withRecording) {
            // Naming the file after the session gives drafts of different IDs separate files, so
            // the loss of one recording says nothing about another.
            const QString path = recordings.path() + u'/' + id.toString(QUuid::WithoutBraces);
            QFile file(path);
            // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
            // function that returns a draft.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("audio");
            // The "ab" is simply handed on and comes back as the upload's audioSHA256. The file is
            // flushed and closed when `file` leaves this block, before any test sees the draft.
            record.archive = RecordingArchiveResult {QUrl::fromLocalFile(path), 1500, 5, u"ab"_s};
        } else {
            // Comes out of the upload as "audio_unavailable", with zero audio bytes and no audio
            // file name.
            record.safeError = HistorySafeError::audioUnavailable;
        }
        return record;
    }

    // A cloud-backed store signed in as `session`, its first sync done.
    std::unique_ptr<HistoryStore> signedInStore(const QuilloAccountSession &session = alice)
    {
        // Call this before setting `client->holding`: with the answers held, the first sync could
        // not end and the retention would stay unloaded.
        auto store = makeCloudStore();
        store->updateSession(session);
        settle();
        return store;
    }

    // Asks the outbox directly on the test's thread, past the worker's queue, so it shows what is
    // written now and not what is still to be written. Call it once a save was answered or after
    // settle(). It also works when `queue` has been reset.
    QList<PendingHistoryUpload> queued(const QString &userID = u"alice"_s) const
    {
        return outbox->pendingUploads(u"production"_s, userID);
    }

    // The outbox holds one upload, of the session `sessionID`, with its recording's audio.
    void expectOneUploadWithItsAudio(const QUuid &sessionID) const
    {
        // The ASSERTs here leave only this helper, not the test that called it; they guard the
        // index and the file read below them.
        const QList<PendingHistoryUpload> uploads = queued();
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads[0].payload.clientRecordID, sessionID);
        const QString folder = outbox->directoryPath(u"production"_s, u"alice"_s).value();
        QFile recording(folder + u'/' + uploads[0].audioFilename.value());
        ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
        EXPECT_EQ(recording.readAll(), QByteArray("audio"));
    }

    // Holds the outbox and the local database files, and is deleted with the fixture.
    QTemporaryDir root;
    // Kept apart from `root`, so a recording found in the outbox's folder must have been put there
    // by the store.
    QTemporaryDir recordings;
    // Time moves only when a test calls advance(), so polls come exactly when asked for and no
    // test sleeps through them.
    ManualClock clock;
    InMemorySecretStore secrets;
    FakeAudioStreamPlayers players;
    // The count of this pointer's owners is itself checked in TheTasksOfAStoreEndWithIt, so the
    // fixture keeps exactly one.
    std::shared_ptr<FakeCloudHistoryClient> client = std::make_shared<FakeCloudHistoryClient>();
    // A second way to the files that the store writes through `queue`. It stays alive when a test
    // gives up `queue`, so the files can still be read after the store has gone.
    std::shared_ptr<CloudHistoryOutbox> outbox
        = std::make_shared<CloudHistoryOutbox>(root.path() + u"/CloudHistory"_s);
    // Runs the outbox's calls on a worker, one after the other. Tests of a quit reset this pointer
    // so that the store's reference is the last one.
    std::shared_ptr<AsyncCloudHistoryOutbox> queue
        = std::make_shared<AsyncCloudHistoryOutbox>(outbox);
    std::shared_ptr<HistoryInstallationIdentityStore> identity
        = std::make_shared<HistoryInstallationIdentityStore>(
            secrets, u"svc.history-installation"_s);
    std::shared_ptr<FixedComputerName> computer = std::make_shared<FixedComputerName>();
};

TEST_F(HistoryStoreTest, TheDefaultsFollowTheTestHost)
{
    // Before a session is set, a cloud-backed store knows no retention and keeps storage off, so
    // nothing is saved for an account that is not there yet.
    const auto cloud = makeCloudStore();
    EXPECT_TRUE(cloud->isCloudBacked());
    EXPECT_FALSE(cloud->hasLoadedRetention());
    EXPECT_FALSE(cloud->isStorageEnabled());
    EXPECT_EQ(cloud->storePath(), std::nullopt);
    EXPECT_TRUE(cloud->records().isEmpty());
    settle();
    // Settling first matters: a request started by the constructor would only show once events
    // have run.
    EXPECT_TRUE(client->calls.isEmpty());

    // The same options but for the environment: now the store is local, and its retention counts
    // as loaded without a server.
    HistoryStore::Options hosted;
    hosted.process = environment(true);
    const auto local = makeStore(hosted);
    EXPECT_FALSE(local->isCloudBacked());
    EXPECT_TRUE(local->hasLoadedRetention());
    EXPECT_TRUE(local->isStorageEnabled());
    const QUuid id = QUuid::createUuid();
    const TextProcessingMetadata metadata {};
    EXPECT_EQ(
        local->saveLocalRecord(u"Hi"_s, std::nullopt, id, metadata), HistorySaveResult::memoryOnly);
    // The same ID a second time is not an update: the call is ignored and the first text, "Hi",
    // stays.
    EXPECT_EQ(
        local->saveLocalRecord(u"Again"_s, std::nullopt, id, metadata), HistorySaveResult::ignored);
    ASSERT_EQ(local->records().size(), 1);
    EXPECT_EQ(local->records()[0]->text, u"Hi"_s);
}

TEST_F(HistoryStoreTest, ALocalStoreOnDiskKeepsItsRecords)
{
    HistoryStore::Options options;
    options.process = environment(false);
    // A store path makes the store local even though the environment alone would make it
    // cloud-backed.
    options.storePath = root.path() + u"/History.store"_s;
    const QUuid id = QUuid::createUuid();
    {
        const auto store = makeStore(options);
        EXPECT_FALSE(store->isCloudBacked());
        EXPECT_EQ(
            store->saveLocalRecord(u"One"_s, u"Mail"_s, id, {}), HistorySaveResult::persisted);
        // Gives the two records different times. The list puts the newest first, so "Two" is at 0
        // and "One" at 1, also after the database is opened again.
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(store->saveLocalRecord(u"Two"_s, std::nullopt, QUuid::createUuid(), {}),
            HistorySaveResult::persisted);
        EXPECT_EQ(store->records()[0]->text, u"Two"_s);
    }
    // The first store went with its block, so what this one lists can only come from the file.
    const auto reopened = makeStore(options);
    ASSERT_EQ(reopened->records().size(), 2);
    reopened->deleteRecord(*reopened->records()[1]);
    ASSERT_EQ(reopened->records().size(), 1);
    reopened->clearAll();
    EXPECT_TRUE(reopened->records().isEmpty());
    EXPECT_EQ(reopened->errorMessage(), std::nullopt);
}

TEST_F(HistoryStoreTest, AFailedSaveStepRollsBack)
{
    HistoryStore::Options options;
    options.process = environment(true);
    // Replaces the step that commits to the database with one that reports an error each time, as
    // if the disk were full.
    options.saveContext = [](TranscriptionRecordDatabase &) {
        return std::optional(TranscriptionRecordDatabase::Error::described(u"disk full"_s));
    };
    const auto store = makeStore(options);
    EXPECT_EQ(store->saveLocalRecord(u"Hi"_s, std::nullopt, QUuid::createUuid(), {}),
        HistorySaveResult::failed);
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(store->errorMessage(), L10n::format(u"error.history.save", {u"disk full"_s}));
    // Reads the database again: the record must be gone there too, not just from the list on
    // display.
    store->reload();
    EXPECT_TRUE(store->records().isEmpty());

    HistoryStore::Options unopenable;
    unopenable.process = environment(false);
    // The folders in this path do not exist, so the database cannot be opened. The store then
    // falls back to memory: it reports no path, saves as memoryOnly, and keeps the error on show
    // even after a save that worked.
    unopenable.storePath = root.path() + u"/missing/folder/History.store"_s;
    const auto fallback = makeStore(unopenable);
    ASSERT_TRUE(fallback->errorMessage());
    EXPECT_EQ(fallback->storePath(), std::nullopt);
    EXPECT_EQ(fallback->saveLocalRecord(u"Hi"_s, std::nullopt, QUuid::createUuid(), {}),
        HistorySaveResult::memoryOnly);
    // The reason inside the message comes from the database and is not known here, so only the
    // first ten characters are compared with those of the same message formatted with an empty
    // reason.
    EXPECT_TRUE(fallback->errorMessage()->startsWith(
        L10n::format(u"error.history.open", {QString()}).left(10)));
}

TEST_F(HistoryStoreTest, ASavedDictationIsQueuedShownAndUploaded)
{
    const auto store = signedInStore();
    EXPECT_TRUE(store->hasLoadedRetention());
    EXPECT_TRUE(store->isStorageEnabled());
    // Longer than an upload may carry: of these 300 characters 255 are sent.
    computer->name = QString(300, u'x');
    CloudHistoryRecordDraft record = draft();
    // The target language goes out as its code, "de" for German, once translation is switched on.
    record.configuration.translationEnabled = true;
    record.configuration.targetLanguage = TranslationTargetLanguage::german;
    // The save is answered when the outbox has the upload, not when the server has it. The checks
    // up to the next settle() rely on that: the record is shown as pending and the upload still
    // lies in the outbox.
    ASSERT_EQ(saveCloudRecord(*store, record), HistorySaveResult::persisted);
    // The outbox has taken the recording over, so the file the draft named is no longer at its old
    // place.
    EXPECT_FALSE(QFile::exists(record.archive->url.toLocalFile()));
    ASSERT_EQ(store->records().size(), 1);
    EXPECT_TRUE(store->records()[0]->isPendingUpload);
    ASSERT_EQ(queued().size(), 1);
    const CloudHistoryUpload upload = queued()[0].payload;
    EXPECT_EQ(upload.style, u"direct"_s);
    EXPECT_EQ(upload.targetLanguage, u"de"_s);
    EXPECT_EQ(upload.sourceText, u"hello there"_s);
    EXPECT_EQ(upload.processingOutcome, u"failed"_s);
    EXPECT_EQ(upload.platform, u"macos"_s);
    EXPECT_EQ(upload.deviceName.size(), 255);
    EXPECT_EQ(upload.audioSHA256, u"ab"_s);
    EXPECT_EQ(upload.installationID.size(), 36);

    settle();
    EXPECT_TRUE(queued().isEmpty());
    ASSERT_EQ(client->uploads.size(), 1);
    // The draft's own file is gone by now, so these bytes must have been read from the outbox's
    // copy.
    EXPECT_EQ(client->uploadedAudio[0], QByteArray("audio"));
    ASSERT_EQ(store->records().size(), 1);
    EXPECT_FALSE(store->records()[0]->isPendingUpload);
    // The entry is the same single one, now with the ID the server gave it in place of the pending
    // mark.
    EXPECT_EQ(store->records()[0]->remoteID, u"server-1"_s);
    EXPECT_FALSE(store->isRefreshing());
}

// The outbox is written on its worker, one call after the other in the order they were asked:
// of two saves of one record the later one stays, and a sync asked while a write is queued
// lists it only once its files are whole.
TEST_F(HistoryStoreTest, WritesKeepTheirOrderAndASyncSendsOnlyWrittenUploads)
{
    const auto store = signedInStore();
    // Holds back the server's answers, so no sync empties the outbox while the two writes are
    // compared.
    client->holding = true;
    const QUuid id = QUuid::createUuid();
    CloudHistoryRecordDraft first = draft(id);
    first.text = u"First"_s;
    // Shares the ID with the first draft but has no recording, so the missing audio file name
    // below shows that the later save replaced the whole entry and not just its text.
    CloudHistoryRecordDraft second = draft(id, false);
    second.text = u"Second"_s;
    std::vector<HistorySaveResult> told;
    const auto tell = [&told](HistorySaveResult result) { told.push_back(result); };
    store->saveCloudRecord(first, tell);
    store->saveCloudRecord(second, tell);
    // Both callbacks must have come before the outbox is read; the two saves are asked back to
    // back without waiting in between.
    ASSERT_TRUE(processEventsUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told, std::vector(2, HistorySaveResult::persisted));
    const QList<PendingHistoryUpload> uploads = queued();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].payload.text, u"Second"_s);
    EXPECT_EQ(uploads[0].audioFilename, std::nullopt);
    ASSERT_EQ(store->records().size(), 1);
    EXPECT_EQ(store->records()[0]->text, u"Second"_s);

    client->release();
    settle();
    // Forgets what the released sync sent, so the count below covers the third draft alone.
    client->uploads.clear();
    client->uploadedAudio.clear();
    const CloudHistoryRecordDraft third = draft();
    store->saveCloudRecord(third, {});
    // Asked at once, with the save's write possibly still in the worker's queue. The listing
    // queues behind that write, so the upload goes out with its audio, and it goes out once
    // although the save starts a sync as well.
    store->refresh();
    settle();
    ASSERT_EQ(client->uploads.size(), 1);
    EXPECT_EQ(client->uploads[0].clientRecordID, third.sessionID);
    EXPECT_EQ(client->uploadedAudio[0], QByteArray("audio"));
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

// A write that fails is told as a failure, shows why, and leaves nothing queued or shown.
TEST_F(HistoryStoreTest, AFailedWriteIsToldAndLeavesNothing)
{
    const auto store = signedInStore();
    client->holding = true;
    const CloudHistoryRecordDraft record = draft();
    {
        // In force for this block only. The checks after it, and the deletion of the recording,
        // run with a working disk again.
        const FullDisk full;
        EXPECT_EQ(saveCloudRecord(*store, record), HistorySaveResult::failed);
    }
    // The reason shown is the system's own text for EFBIG, the error that writes end with under
    // FullDisk.
    EXPECT_EQ(store->errorMessage(), L10n::format(u"error.history.save", {qt_error_string(EFBIG)}));
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_TRUE(queued().isEmpty());
    // The recording the entry would have kept goes too.
    settle();
    EXPECT_FALSE(QFile::exists(record.archive->url.toLocalFile()));
    // Hidden files are listed too, so a half-written temporary file would also be noticed.
    EXPECT_TRUE(QDir(outbox->directoryPath(u"production"_s, u"alice"_s).value())
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// A quit takes the store down with a save's write still queued: the write ends first.
TEST_F(HistoryStoreTest, AWriteQueuedWhenTheStoreGoesIsKept)
{
    // Made outside the block because its session ID is needed after the store has gone.
    const CloudHistoryRecordDraft record = draft();
    {
        const auto store = signedInStore();
        // Keeps the upload in the outbox: no answer of the server can lead to its removal before
        // the store goes.
        client->holding = true;
        store->saveCloudRecord(record, {});
        // The store holds the outbox's last reference.
        queue.reset();
    }
    // The store and the worker's queue are gone here, so whatever the outbox now holds was written
    // before their destruction ended.
    expectOneUploadWithItsAudio(record.sessionID);
}

// A recording the history does not keep is deleted on the outbox's worker, after the writes
// queued before it: a save that moves the same file ends with its audio, and a deletion queued
// when the store goes still happens.
TEST_F(HistoryStoreTest, ADiscardedRecordingGoesAfterTheWritesQueuedBeforeIt)
{
    // This recording is both saved and discarded, the other one only discarded.
    const CloudHistoryRecordDraft saved = draft();
    const CloudHistoryRecordDraft dropped = draft();
    {
        const auto store = signedInStore();
        client->holding = true;
        store->saveCloudRecord(saved, {});
        // Names the file that the save just queued is going to move. Run before the save, this
        // deletion would leave the upload without audio; run after it, it finds the file already
        // moved and the outbox's copy stays.
        store->discardFile(saved.archive->url);
        store->discardFile(dropped.archive->url);
        // The store holds the outbox's last reference.
        queue.reset();
    }
    EXPECT_FALSE(QFile::exists(saved.archive->url.toLocalFile()));
    EXPECT_FALSE(QFile::exists(dropped.archive->url.toLocalFile()));
    expectOneUploadWithItsAudio(saved.sessionID);
}

// The keychain, another program that may wait for the user to unlock it, is asked for the
// installation's identifier off the interface thread, at every upload: the same identifier while
// its item stays, a new one once the item was deleted outside the program.
TEST_F(HistoryStoreTest, TheKeychainIsReadOffTheInterfaceThreadAtEveryUpload)
{
    // Declared before the store, so it outlives the store and the worker that reads from it.
    ThreadNotingSecretStore keychain;
    // Has to come before signedInStore(), which hands the pointer on to the new store.
    identity = std::make_shared<HistoryInstallationIdentityStore>(keychain, u"svc"_s);
    const auto store = signedInStore();
    client->holding = true;
    const CloudHistoryRecordDraft first = draft();
    const CloudHistoryRecordDraft second = draft();
    ASSERT_EQ(saveCloudRecord(*store, first), HistorySaveResult::persisted);
    ASSERT_EQ(saveCloudRecord(*store, second), HistorySaveResult::persisted);
    {
        // The lock ends with this block. Were it held during the next save, the worker's read
        // would wait for it and the save would never be answered.
        const std::lock_guard lock(keychain.mutex);
        // The item's account is "installation-" followed by the user ID, so this deletes alice's
        // identifier and nothing else.
        ASSERT_EQ(
            keychain.items.remove(u"svc"_s, u"installation-alice"_s), SecretStoreStatus::success);
    }
    const CloudHistoryRecordDraft afterDeletion = draft();
    ASSERT_EQ(saveCloudRecord(*store, afterDeletion), HistorySaveResult::persisted);

    // Three saves, three reads: signing in reads nothing, and the second save asks again instead
    // of using an identifier remembered from the first.
    ASSERT_EQ(keychain.readThreads.size(), 3u);
    // The test's thread stands for the interface thread, as the store lives on it.
    for (const QThread *thread : keychain.readThreads)
        EXPECT_NE(thread, QThread::currentThread());
    // Keyed by session, so the comparison does not depend on the order in which the outbox lists
    // its uploads.
    QHash<QUuid, QString> carried;
    for (const PendingHistoryUpload &upload : queued())
        carried.insert(upload.payload.clientRecordID, upload.payload.installationID);
    ASSERT_EQ(carried.size(), 3);
    EXPECT_EQ(carried[first.sessionID].size(), 36);
    // The item was still there at the second save, so both uploads carry one identifier.
    EXPECT_EQ(carried[second.sessionID], carried[first.sessionID]);
    EXPECT_EQ(carried[afterDeletion.sessionID].size(), 36);
    EXPECT_NE(carried[afterDeletion.sessionID], carried[first.sessionID]);
    // Declared after the store, so it is released before the store is taken down at the end of the
    // test.
    const std::lock_guard lock(keychain.mutex);
    // The new identifier was also written back to the keychain, where the next save would find it.
    EXPECT_EQ(keychain.items.read(u"svc"_s, u"installation-alice"_s).value(),
        carried[afterDeletion.sessionID].toUtf8());
}

TEST_F(HistoryStoreTest, UploadFieldsFollowTheSession)
{
    const auto store = signedInStore();
    // Keeps the uploads queued, so their fields can be read from the outbox.
    client->holding = true;
    // Two things vary: the style, where just the custom one sends its instruction, and the reason
    // for the outcome "failed", which is either a cleanup that fell back or a draft marked as
    // failed.
    const struct
    {
        WritingStyle style;
        bool failed;
        QString expectedStyle, expectedInstruction, expectedOutcome;
    } cases[] = {
        {WritingStyle::custom({u"id1"_s, u"Mine"_s, u"Be brief"_s}), false, u"custom"_s,
            u"Be brief"_s, u"failed"_s},
        {WritingStyle::deep(), false, u"deep"_s, u""_s, u"failed"_s},
        {WritingStyle::correction(), true, u"correction"_s, u""_s, u"failed"_s},
    };
    for (const auto &example : cases) {
        CloudHistoryRecordDraft record = draft();
        record.configuration.style = example.style;
        record.failed = example.failed;
        // In the failed case this stays, so the expected outcome "failed" can come from the
        // draft's `failed` alone and not from its metadata.
        record.metadata.outcome = TextProcessingOutcome::success;
        if (!example.failed)
            record.metadata = {TextProcessingOperation::cleanup, std::nullopt,
                TextProcessingOutcome::cleanupFallback};
        ASSERT_EQ(saveCloudRecord(*store, record), HistorySaveResult::persisted);
        const auto match = std::find_if(queued().begin(), queued().end(),
            [&](const auto &upload) { return upload.payload.clientRecordID == record.sessionID; });
        const QList<PendingHistoryUpload> uploads = queued();
        const auto found = std::find_if(uploads.begin(), uploads.end(),
            [&](const auto &upload) { return upload.payload.clientRecordID == record.sessionID; });
        (void)match;
        // Ends the test if the upload is missing, since the lines below dereference the iterator.
        ASSERT_NE(found, uploads.end());
        EXPECT_EQ(found->payload.style, example.expectedStyle);
        EXPECT_EQ(found->payload.customInstruction, example.expectedInstruction);
        EXPECT_EQ(found->payload.processingOutcome, example.expectedOutcome);
        EXPECT_EQ(found->payload.status,
            example.failed ? CloudHistoryStatus::failed : CloudHistoryStatus::completed);
        EXPECT_EQ(found->payload.deviceName, u"Studio"_s);
    }
    // Nothing is left of this name after trimming, so the upload falls back to "Mac".
    computer->name = u"   "_s;
    const CloudHistoryRecordDraft bare = draft(QUuid::createUuid(), false);
    ASSERT_EQ(saveCloudRecord(*store, bare), HistorySaveResult::persisted);
    // The queue still holds the three uploads of the cases above, so the loop picks out the one
    // saved last.
    for (const PendingHistoryUpload &upload : queued()) {
        if (upload.payload.clientRecordID != bare.sessionID)
            continue;
        EXPECT_EQ(upload.payload.deviceName, u"Mac"_s);
        EXPECT_EQ(upload.payload.safeError, u"audio_unavailable"_s);
        EXPECT_EQ(upload.payload.audioBytes, 0);
        EXPECT_EQ(upload.audioFilename, std::nullopt);
    }
}

TEST_F(HistoryStoreTest, EachAccountsUploadsCarryItsOwnInstallationIdentifier)
{
    const auto store = signedInStore(alice);
    // The uploads stay queued, with what they carry.
    client->holding = true;
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    // Goes to the other account and later back again, to show that alice's identifier survives the
    // change instead of being made anew at each sign-in.
    store->updateSession(bob);
    // The first sync of the new session runs as far as the held server lets it before the next
    // draft is saved.
    settle();
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    store->updateSession(alice);
    settle();
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);

    QStringList aliceIDs;
    for (const PendingHistoryUpload &upload : queued(u"alice"_s))
        aliceIDs.append(upload.payload.installationID);
    const QList<PendingHistoryUpload> bobs = queued(u"bob"_s);
    // Two of alice's and one of bob's. The uploads of the account that was left stay queued in its
    // own folder.
    ASSERT_EQ(aliceIDs.size() + bobs.size(), 3);
    // Expects a list of two equal identifiers, the one the identity store still gives for alice.
    EXPECT_EQ(aliceIDs, QStringList(2, identity->installationID(u"alice"_s).value()));
    ASSERT_EQ(bobs.size(), 1);
    EXPECT_EQ(bobs[0].payload.installationID, identity->installationID(u"bob"_s).value());
    EXPECT_NE(bobs[0].payload.installationID, aliceIDs[0]);
}

TEST_F(HistoryStoreTest, SavingWithoutAnAccountOrIdentityFails)
{
    const auto store = makeCloudStore();
    const CloudHistoryRecordDraft signedOut = draft();
    // Without a session there is no account to file the upload under, so the save fails at once.
    // The draft's recording is then deleted and not left behind.
    EXPECT_EQ(saveCloudRecord(*store, signedOut), HistorySaveResult::failed);
    // The recording is deleted on the outbox's worker.
    settle();
    EXPECT_FALSE(QFile::exists(signedOut.archive->url.toLocalFile()));
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.requires_account"));

    store->updateSession(alice);
    settle();
    // From here on the installation's identifier cannot be read, so a save fails although an
    // account is signed in.
    secrets.setReadFailure(SecretStoreStatus::locked);
    const CloudHistoryRecordDraft locked = draft();
    EXPECT_EQ(saveCloudRecord(*store, locked), HistorySaveResult::failed);
    // The keychain is still failing, so asking it again yields the same error, whose text the
    // message must contain.
    EXPECT_EQ(store->errorMessage(),
        L10n::format(u"error.history.save",
            {localizedDescription(identity->installationID(u"alice"_s).error())}));
    settle();
    EXPECT_FALSE(QFile::exists(locked.archive->url.toLocalFile()));
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(HistoryStoreTest, ARepeatedUploadCountsAsAccepted)
{
    const auto store = signedInStore();
    const CloudHistoryRecordDraft record = draft();
    // The server already has a record with this draft's session ID, as if an earlier upload had
    // arrived and its answer had been lost.
    CloudHistoryRecord known;
    known.id = u"already"_s;
    known.clientRecordID = record.sessionID;
    known.occurredAt = QDateTime::currentDateTimeUtc();
    client->server.append(known);
    ASSERT_EQ(saveCloudRecord(*store, record), HistorySaveResult::persisted);
    settle();
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    ASSERT_EQ(store->records().size(), 1);
    // One entry, not two: the local draft and the server's record are matched by the client's ID,
    // and the server's own ID is the one kept.
    EXPECT_EQ(store->records()[0]->remoteID, u"already"_s);
}

TEST_F(HistoryStoreTest, AFailedUploadKeepsTheRestQueued)
{
    const auto store = signedInStore();
    // Both drafts have to be in the outbox before the server answers; otherwise the first could be
    // uploaded before the second is saved.
    client->holding = true;
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    client->release();
    // Names the call that is to fail. Fetching the preferences still succeeds, so the retention
    // stays loaded even though the sync ends with an error.
    client->failures.insert(u"uploadRecord"_s, CloudHistoryClientError::server);
    store->refresh();
    settle();
    EXPECT_EQ(queued().size(), 2);
    EXPECT_EQ(store->records().size(), 2);
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.sync_failed"));
    EXPECT_TRUE(store->hasLoadedRetention());

    client->failures.clear();
    // Another call and another error: a refused session has its own message, but the store does
    // not sign the user out by itself.
    client->failures.insert(u"fetchPreferences"_s, CloudHistoryClientError::unauthorized);
    store->refresh();
    settle();
    EXPECT_EQ(store->errorMessage(), L10n::string(u"account.error.unauthorized"));
    EXPECT_EQ(store->currentSession(), alice);
}

TEST_F(HistoryStoreTest, ARecordingThatCannotBeReadStaysQueued)
{
    const auto store = signedInStore();
    client->holding = true;
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    const auto folder = outbox->directoryPath(u"production"_s, u"alice"_s);
    ASSERT_TRUE(folder);
    // Guards the index below, and makes sure that the upload was written before its recording is
    // taken away.
    ASSERT_EQ(queued().size(), 1);
    const QString recording = folder.value() + u'/' + queued()[0].audioFilename.value();
    // A folder in its place: it is there, but reading it fails (for root too).
    ASSERT_TRUE(QFile::remove(recording));
    ASSERT_TRUE(QDir().mkdir(recording));

    client->release();
    store->refresh();
    settle();
    // An upload whose audio cannot be read is not sent without it; it stays queued and shown, and
    // the sync reports a failure.
    EXPECT_TRUE(client->uploads.isEmpty());
    EXPECT_EQ(queued().size(), 1);
    EXPECT_EQ(store->records().size(), 1);
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.sync_failed"));
}

TEST_F(HistoryStoreTest, ARetentionOfZeroTurnsTheHistoryOff)
{
    const auto store = signedInStore();
    client->holding = true;
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    // Lets the sync that the save started come as far as the held server, so the calls cleared
    // below do not include its beginning.
    settle();
    client->release();
    // Zero is the server's way of saying that the history is off.
    client->retentionDays = 0;
    client->calls.clear();
    store->refresh();
    settle();
    EXPECT_EQ(store->retention(), HistoryRetention::disabled);
    EXPECT_FALSE(store->isStorageEnabled());
    EXPECT_TRUE(store->records().isEmpty());
    // The account's whole folder goes, with the upload that was still waiting in it.
    EXPECT_FALSE(QFile::exists(root.path() + u"/CloudHistory/production/alice"_s));
    // The sync stops after the preferences: with the history off, nothing is listed or uploaded.
    EXPECT_EQ(client->calls, QStringList {u"fetchPreferences"_s});

    // Matches none of the retentions the store knows. It is treated as a failed sync and the last
    // known retention stays, instead of being rounded to a near one.
    client->retentionDays = 14;
    store->refresh();
    settle();
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.sync_failed"));
    EXPECT_EQ(store->retention(), HistoryRetention::disabled);
}

TEST_F(HistoryStoreTest, ChangingTheRetentionShowsWhatTheServerKept)
{
    const auto store = signedInStore();
    // The server answers 90 whatever it is asked, so asking for 60 days must end with 90 on show.
    client->answeredRetentionDays = 90;
    store->updateRetention(HistoryRetention::sixtyDays);
    EXPECT_TRUE(store->isUpdatingRetention());
    // Asked while the first change is on its way: it is dropped, not queued, which is why
    // updatePreferences is counted once.
    store->updateRetention(HistoryRetention::sevenDays);
    settle();
    EXPECT_EQ(store->retention(), HistoryRetention::ninetyDays);
    EXPECT_FALSE(store->isUpdatingRetention());
    EXPECT_EQ(client->calls.count(u"updatePreferences"_s), 1);

    client->calls.clear();
    // This is the retention already in force, so no request is made and the updating state is not
    // entered.
    store->updateRetention(HistoryRetention::ninetyDays);
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_FALSE(store->isUpdatingRetention());

    // A change that fails leaves the old value, 90 days, and shows an error.
    client->failures.insert(u"updatePreferences"_s, CloudHistoryClientError::network);
    store->updateRetention(HistoryRetention::sevenDays);
    settle();
    EXPECT_EQ(store->retention(), HistoryRetention::ninetyDays);
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.sync_failed"));

    client->failures.clear();
    // Without a fixed answer the change to `disabled` can take effect, and the history empties.
    client->answeredRetentionDays.reset();
    store->updateRetention(HistoryRetention::disabled);
    settle();
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(store->isStorageEnabled());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

TEST_F(HistoryStoreTest, OfTwoQuickRefreshesTheFirstEndsSilently)
{
    const auto store = signedInStore();
    client->holding = true;
    // This refresh waits at the held server when the second one begins. The second takes its
    // place, and the first must end without clearing the refreshing state or showing an error.
    store->refresh();
    settle();
    store->refresh();
    settle();
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    client->release();
    processEventsUntil([&] { return !store->isRefreshing(); });
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

// Keeping the object means that whoever holds the record from before the sync still holds the one
// on display.
TEST_F(HistoryStoreTest, AResyncKeepsTheObjectOfEachRecordTheServerLeftUnchanged)
{
    // Each case alters the server's copy after the store has shown it. Only the case without a
    // change may keep the object.
    const struct
    {
        const char *name;
        std::function<void(CloudHistoryRecord &)> change;
        bool keepsObject;
    } cases[] = {
        {"unchanged", [](CloudHistoryRecord &) {}, true},
        {"new text", [](CloudHistoryRecord &record) { record.text = u"Edited"_s; }, false},
        {"new status",
            [](CloudHistoryRecord &record) { record.status = CloudHistoryStatus::failed; }, false},
        {"audio added", [](CloudHistoryRecord &record) { record.audioFilename = u"r1.m4a"_s; },
            false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The server is shared by the cases, so the record of the case before has to go.
        client->server.clear();
        const auto store = signedInStore();
        CloudHistoryRecord record;
        record.id = u"r1"_s;
        record.clientRecordID = QUuid::createUuid();
        record.text = u"Original"_s;
        client->server.append(record);
        store->refresh();
        settle();
        ASSERT_EQ(store->records().size(), 1);
        // Copies the handle, not the record: the later comparison of handles tells whether the
        // object was kept, while the comparison of the dereferenced records looks at their
        // contents.
        const HistoryStore::Record before = store->records()[0];

        testCase.change(client->server[0]);
        // A resync that finds the list as shown announces nothing, so no page is rebuilt.
        int announced = 0;
        QObject::connect(
            store.get(), &HistoryStore::recordsChanged, store.get(), [&] { ++announced; });
        store->refresh();
        settle();
        ASSERT_EQ(store->records().size(), 1);
        EXPECT_EQ(store->records()[0] == before, testCase.keepsObject);
        // One change gives one announcement, not several for the steps of a sync.
        EXPECT_EQ(announced, testCase.keepsObject ? 0 : 1);
        EXPECT_EQ(*store->records()[0], TranscriptionRecord::fromCloudItem(client->server[0]));
    }
}

TEST_F(HistoryStoreTest, ASyncOfAnEarlierAccountPublishesNothing)
{
    const auto store = signedInStore();
    CloudHistoryRecord aliceRecord;
    aliceRecord.id = u"a1"_s;
    aliceRecord.clientRecordID = QUuid::createUuid();
    client->server.append(aliceRecord);
    client->holding = true;
    // Leaves a sync of alice's waiting for the server when she signs out.
    store->refresh();
    settle();
    // Signing out clears the list and the retention at once; no settle() is needed before the
    // checks.
    store->updateSession(std::nullopt);
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(store->hasLoadedRetention());
    // If the store still listened to the old sync, this failure would show up as an error message.
    client->failures.insert(u"fetchRecords"_s, CloudHistoryClientError::server);
    client->release();
    settle();
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(store->errorMessage(), std::nullopt);

    // The same failure now meets a current session and is shown. This also proves that it was in
    // place before, when nothing was said.
    store->updateSession(bob);
    settle();
    EXPECT_EQ(store->errorMessage(), L10n::string(u"history.cloud.sync_failed"));
    store->updateSession(std::nullopt);
    // Signed out, the store is back at its default of thirty days.
    EXPECT_EQ(store->retention(), HistoryRetention::thirtyDays);
    EXPECT_FALSE(store->isRefreshing());
}

TEST_F(HistoryStoreTest, DeletingAndClearing)
{
    const auto store = signedInStore();
    client->holding = true;
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    // The sync the save starts asks the server and waits there.
    settle();
    // Forgets the calls of the sync, so any call seen below would come from the deletion.
    client->calls.clear();
    // The record was never uploaded, so it can go without the server: from the list at once, from
    // the outbox once the worker has run.
    store->deleteRecord(*store->records()[0]);
    EXPECT_TRUE(store->records().isEmpty());
    settle();
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(client->calls.isEmpty());
    client->release();

    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    settle();
    ASSERT_EQ(store->records().size(), 1);
    // A refused clear must leave the record where it is, because the server still has it.
    client->failures.insert(u"deleteAllRecords"_s, CloudHistoryClientError::unauthorized);
    store->clearAll();
    settle();
    EXPECT_EQ(store->records().size(), 1);
    EXPECT_EQ(store->errorMessage(), L10n::string(u"account.error.unauthorized"));
    client->failures.clear();
    store->clearAll();
    // Still one entry before the server has answered; the list is emptied only after the clear
    // succeeded.
    EXPECT_EQ(store->records().size(), 1);
    settle();
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_TRUE(client->server.isEmpty());
    EXPECT_EQ(store->errorMessage(), std::nullopt);

    // A dictation saved while the clear travels is uploaded afterwards.
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    settle();
    // Holds the clear on its way, so the next draft is saved between the request and its answer.
    client->holding = true;
    store->clearAll();
    settle();
    const CloudHistoryRecordDraft during = draft();
    ASSERT_EQ(saveCloudRecord(*store, during), HistorySaveResult::persisted);
    settle();
    client->release();
    settle();
    ASSERT_EQ(store->records().size(), 1);
    // The clear removes what was there when it was asked. The draft saved meanwhile survives on
    // the page and is the one record on the server.
    EXPECT_EQ(store->records()[0]->id, during.sessionID);
    EXPECT_EQ(client->server.size(), 1);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(HistoryStoreTest, ARemoteDeleteWaitsForTheServer)
{
    const auto store = signedInStore();
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    ASSERT_EQ(saveCloudRecord(*store, draft()), HistorySaveResult::persisted);
    settle();
    ASSERT_EQ(store->records().size(), 2);
    store->deleteRecord(*store->records()[0]);
    // An uploaded record stays in the list until the server has confirmed its deletion, unlike a
    // pending one, which goes at once.
    EXPECT_EQ(store->records().size(), 2);
    settle();
    EXPECT_EQ(store->records().size(), 1);
    EXPECT_EQ(client->server.size(), 1);
}

TEST_F(HistoryStoreTest, ARetryPollsUntilTheRecordIsDone)
{
    const auto store = signedInStore();
    // A retry needs a failed record that has audio on the server, so it is put there directly
    // instead of through a save.
    CloudHistoryRecord failed;
    failed.id = u"f1"_s;
    failed.clientRecordID = QUuid::createUuid();
    failed.status = CloudHistoryStatus::failed;
    failed.audioFilename = u"f1.m4a"_s;
    client->server.append(failed);
    store->refresh();
    settle();
    ASSERT_EQ(store->records().size(), 1);

    // The record goes to processing and never beyond it, so the polling can end only by its limit.
    client->retrySteps = {CloudHistoryStatus::processing};
    client->calls.clear();
    store->retryRecord(store->records()[0]);
    settle();
    EXPECT_EQ(store->records()[0]->cloudStatus, u"queued"_s);
    // Runs three rounds more than the limit: the count of listings below must not grow with them.
    for (int poll = 0; poll < HistoryStore::retryPollLimit + 3; ++poll) {
        clock.advance(HistoryStore::retryPollInterval);
        // Settling inside the loop lets a poll finish and set its next alarm before the clock
        // moves again; one large step would not do the same.
        settle();
    }
    EXPECT_EQ(client->calls.count(u"fetchRecords"_s), HistoryStore::retryPollLimit);

    client->retrySteps = {CloudHistoryStatus::completed};
    client->calls.clear();
    // Puts the record back to failed, and the refresh brings that to the store, so that it can be
    // retried a second time.
    client->server[0].status = CloudHistoryStatus::failed;
    store->refresh();
    settle();
    // The refresh listed the records too, and that call must not count as a poll.
    client->calls.clear();
    store->retryRecord(store->records()[0]);
    settle();
    // Three intervals pass, but the first poll already finds the record completed, so no second
    // one follows.
    for (int poll = 0; poll < 3; ++poll) {
        clock.advance(HistoryStore::retryPollInterval);
        settle();
    }
    EXPECT_EQ(client->calls.count(u"fetchRecords"_s), 1);
    EXPECT_EQ(store->records()[0]->cloudHistoryStatus(), CloudHistoryStatus::completed);

    client->calls.clear();
    // A completed record has nothing to retry, so no request is made.
    store->retryRecord(store->records()[0]);
    EXPECT_TRUE(client->calls.isEmpty());
}

// A retry sleeping between its polls and requests still on their way end with the store that
// started them: nothing of theirs stays behind, waiting for a clock or a reply nobody wants.
TEST_F(HistoryStoreTest, TheTasksOfAStoreEndWithIt)
{
    CloudHistoryRecord failed;
    failed.id = u"f1"_s;
    failed.clientRecordID = QUuid::createUuid();
    failed.status = CloudHistoryStatus::failed;
    failed.audioFilename = u"f1.m4a"_s;
    // Copied to take over the audio file name, which the playback below needs; the ID, the session
    // and the status are then its own.
    CloudHistoryRecord kept = failed;
    kept.id = u"k1"_s;
    kept.clientRecordID = QUuid::createUuid();
    kept.status = CloudHistoryStatus::completed;
    // Set before the sign-in, so the first sync already lists both: the failed record at 0, the
    // kept one at 1.
    client->server = {failed, kept};
    client->retrySteps = {CloudHistoryStatus::processing};
    {
        const auto store = signedInStore();
        ASSERT_EQ(store->records().size(), 2);
        store->retryRecord(store->records()[0]);
        settle();
        ASSERT_EQ(store->records()[0]->cloudStatus, u"queued"_s);
        // The alarm is the retry sleeping until its next poll.
        ASSERT_EQ(clock.pendingAlarms(), 1U);

        // From here the server does not answer, so the deletion, the playback, the retention
        // change and the clear are all still under way when the block ends.
        client->holding = true;
        store->deleteRecord(*store->records()[1]);
        store->togglePlayback(*store->records()[1]);
        store->updateRetention(HistoryRetention::sevenDays);
        store->clearAll();
        settle();
    }
    // Gives ended tasks the turns they need to let go of what they hold.
    settle();
    EXPECT_EQ(clock.pendingAlarms(), 0U);
    // The one owner left is the fixture. A task that waited on would keep its copy of the pointer,
    // and the count would be higher.
    EXPECT_EQ(client.use_count(), 1) << "a task of the store still holds its client";
}

TEST_F(HistoryStoreTest, PlaybackStartsStopsAndEnds)
{
    const auto store = signedInStore();
    CloudHistoryRecord first;
    first.id = u"p1"_s;
    first.clientRecordID = QUuid::createUuid();
    first.audioFilename = u"p1.m4a"_s;
    CloudHistoryRecord second = first;
    second.id = u"p2"_s;
    second.clientRecordID = QUuid::createUuid();
    second.audioFilename = u"p2.m4a"_s;
    // The first record has no size, this one does; the limits of the downloads checked further
    // down depend on it.
    second.audioBytes = 5000;
    client->server = {first, second};
    store->refresh();
    settle();
    ASSERT_EQ(store->records().size(), 2);

    // The record counts as loading at once, and as playing only when the player has its audio; it
    // is never both.
    store->togglePlayback(*store->records()[0]);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(store->loadingRecordID(), store->records()[0]->id);
    settle();
    ASSERT_EQ(players.played.size(), 1);
    EXPECT_EQ(store->playingRecordID(), store->records()[0]->id);
    EXPECT_EQ(store->loadingRecordID(), std::nullopt);
    // The player is given the recording read through the client, never an address.
    EXPECT_EQ(
        client->calls.mid(client->calls.size() - 2), QStringList({u"audioURL"_s, u"fetchAudio"_s}));
    // The fake's audio names the record and the file it was fetched for, so this shows that the
    // right recording reached the player.
    EXPECT_EQ(players.played[0]->audio, "https://files.example/p1/p1.m4a?token=t");

    // Starting another record stops the current one right away, before the new audio has come.
    store->togglePlayback(*store->records()[1]);
    EXPECT_FALSE(players.played[0]->alive);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    settle();
    EXPECT_EQ(store->playingRecordID(), store->records()[1]->id);

    // The player reaching its end has the same effect as a stop: no record is playing and the
    // player is released.
    players.finish();
    settle();
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_FALSE(players.played[1]->alive);

    store->togglePlayback(*store->records()[0]);
    settle();
    // Toggling the record that is playing stops it and starts nothing new.
    store->togglePlayback(*store->records()[0]);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    // A download reads at most the record's size, or what no recording reaches when it has none.
    EXPECT_EQ(client->audioSizeLimits,
        QList<qint64>(
            {HistoryStore::maximumRecordingBytes, 5000, HistoryStore::maximumRecordingBytes}));

    // Toggled again while on its way, it stops, and never plays.
    client->holding = true;
    store->togglePlayback(*store->records()[1]);
    settle();
    ASSERT_EQ(store->loadingRecordID(), store->records()[1]->id);
    store->togglePlayback(*store->records()[1]);
    EXPECT_EQ(store->loadingRecordID(), std::nullopt);
    client->release();
    settle();
    // The same three as before: the record stopped while loading was never given to a player.
    EXPECT_EQ(players.played.size(), 3);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
}

// A playback that cannot start or that the player gives up ends, and says so on the page: a
// failed or refused request as every failed request of the history does, a recording that cannot
// be played (too large, not audio, no player) as what it is; a cancelled one says nothing.
TEST_F(HistoryStoreTest, AFailedPlaybackEndsAndShowsItsError)
{
    const QString failed = L10n::string(u"history.cloud.sync_failed");
    const QString refused = L10n::string(u"account.error.unauthorized");
    const QString unplayable = L10n::string(u"history.audio.play_failed");
    // If the two texts were equal, the table could not tell a failed request from a recording that
    // cannot be played.
    ASSERT_NE(unplayable, failed);
    struct Case
    {
        const char *name;
        // Empty when the client answers normally; the case's `error` is then not used.
        const char *failingCall;
        CloudHistoryClientError error;
        // The playback starts first and fails afterwards, so the error must not be there before
        // fail() is called.
        bool playerFails;
        std::optional<QString> expected;
        // The player module cannot be loaded.
        bool noPlayer = false;
    };
    const Case cases[] = {
        {"no file token", "audioURL", CloudHistoryClientError::network, false, failed},
        {"file token refused", "audioURL", CloudHistoryClientError::unauthorized, false, refused},
        {"download fails", "fetchAudio", CloudHistoryClientError::network, false, failed},
        {"file refused", "fetchAudio", CloudHistoryClientError::unauthorized, false, refused},
        {"missing file", "fetchAudio", CloudHistoryClientError::server, false, failed},
        {"too large", "fetchAudio", CloudHistoryClientError::invalidResponse, false, unplayable},
        {"not a recording", "", CloudHistoryClientError::network, true, unplayable},
        {"no player", "", CloudHistoryClientError::network, false, unplayable, true},
    };
    CloudHistoryRecord record;
    record.id = u"p1"_s;
    record.clientRecordID = QUuid::createUuid();
    record.audioFilename = u"p1.m4a"_s;
    client->server = {record};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Client and players are shared by the cases, so what the case before set or played is
        // undone here.
        client->failures.clear();
        players.played.clear();
        players.unavailable = c.noPlayer;
        const auto store = signedInStore();
        ASSERT_EQ(store->records().size(), 1);
        // Tests the first character, so an empty name sets no failure.
        if (*c.failingCall)
            client->failures.insert(QString::fromLatin1(c.failingCall), c.error);
        store->togglePlayback(*store->records()[0]);
        settle();
        if (c.playerFails) {
            ASSERT_EQ(players.played.size(), 1);
            ASSERT_EQ(store->playingRecordID(), store->records()[0]->id);
            EXPECT_EQ(store->errorMessage(), std::nullopt);
            players.fail();
            settle();
            EXPECT_FALSE(players.played[0]->alive);
        } else {
            EXPECT_TRUE(players.played.isEmpty());
        }
        EXPECT_EQ(store->playingRecordID(), std::nullopt);
        EXPECT_EQ(store->loadingRecordID(), std::nullopt);
        EXPECT_EQ(store->errorMessage(), c.expected);
    }
    players.unavailable = false;

    // Stopped while its recording travels: nothing plays and nothing is said.
    client->failures.clear();
    players.played.clear();
    const auto store = signedInStore();
    client->holding = true;
    store->togglePlayback(*store->records()[0]);
    settle();
    // A change of account stops the loading playback too. Its late answer must neither start a
    // player nor leave a message in bob's session.
    store->updateSession(bob);
    client->release();
    settle();
    EXPECT_TRUE(players.played.isEmpty());
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

// Whether the history was read at least once since the session began: a failure before that
// leaves it unread, one after it does not undo it, and a new session starts unread.
TEST_F(HistoryStoreTest, TheHistoryCountsAsReadOnceItsRecordsCame)
{
    struct Case
    {
        const char *name;
        const char *failingCall;
        // With 0 the history is off. That counts as read although no records were listed, since
        // there are none to wait for.
        qint64 retentionDays;
        bool read;
    };
    const Case cases[] = {
        {"listed", "", 30, true},
        {"history off", "", 0, true},
        {"preferences refused", "fetchPreferences", 30, false},
        {"listing refused", "fetchRecords", 30, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client->failures.clear();
        client->retentionDays = c.retentionDays;
        if (*c.failingCall)
            client->failures.insert(
                QString::fromLatin1(c.failingCall), CloudHistoryClientError::network);
        const auto store = signedInStore();
        EXPECT_EQ(store->hasLoadedRecords(), c.read);
        // An error is expected exactly in the cases that name a failing call.
        EXPECT_EQ(store->errorMessage().has_value(), *c.failingCall != 0);

        // Fails the next sync in every case. The value must stay as it was in both directions:
        // read stays read, unread stays unread.
        client->failures.insert(u"fetchPreferences"_s, CloudHistoryClientError::network);
        store->refresh();
        settle();
        EXPECT_EQ(store->hasLoadedRecords(), c.read) << "a later failure changes nothing";
        store->updateSession(bob);
        // Checked without settling: the new session starts unread before its own sync has had a
        // turn.
        EXPECT_FALSE(store->hasLoadedRecords());
    }

    // A local store waits for no server, so its records count as read from the start.
    HistoryStore::Options local;
    local.process = environment(true);
    EXPECT_TRUE(makeStore(std::move(local))->hasLoadedRecords());
}

} // namespace
