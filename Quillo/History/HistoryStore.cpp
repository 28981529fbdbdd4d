/*
 * Keeps the dictation history either in a local record database or, for a signed-in account, on
 * the server, with an on-disk outbox holding the uploads not yet accepted. A cloud save goes to
 * the outbox first, is shown as a pending row, and reaches the server through refresh(), which
 * uploads the queue, fetches the listing and merges both into the rows shown. Work that waits runs
 * in tasks that capture the session and sessionRevision at the start and check them again after
 * waiting, so that a reply for an earlier session does not change the rows. updateSession() must
 * supply an account before the cloud paths do anything.
 */
#include "History/HistoryStore.h"

#include "History/HistorySafeError.h"
#include "Localization/AppVersionString.h"
#include "Localization/InformationDictionary.h"
#include "Localization/L10n.h"
#include "Platform/ComputerNaming.h"
#include "Support/FreedMemory.h"
#include "Support/PrivateFolder.h"
#include "Support/Publish.h"
#include "Support/Sleep.h"
#include "Support/TestHost.h"
#include "Support/Unicode.h"

#include <QHash>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// What this client says it is on the wire: the backend knows its clients by these values.
const QString uploadPlatform = u"macos"_s;
const QString fallbackDeviceName = u"Mac"_s;
// Counted in graphemes, not UTF-16 units; see uploadDeviceName().
constexpr int maximumDeviceNameLength = 255;

QString formatted(QStringView key, const QString &description)
{
    return L10n::format(key, {description});
}

// The order of the tests matters: translation wins over the writing style, so a custom style with
// translation on is sent as "direct", and makeUpload() then leaves its instructions out.
QString uploadStyle(const TextProcessingConfiguration &configuration)
{
    if (configuration.translationEnabled)
        return u"direct"_s;
    if (configuration.style.kind() == WritingStyle::Kind::custom)
        return u"custom"_s;
    return configuration.style.id();
}

// A failed dictation is "failed" whatever its text processing reported. Otherwise the outcome
// decides, so a dictation that fell back in cleanup is sent with the outcome "failed" while
// makeUpload() still gives it the completed status.
QString uploadOutcome(bool failed, TextProcessingOutcome outcome)
{
    if (failed)
        return u"failed"_s;
    switch (outcome) {
    case TextProcessingOutcome::success:
        return u"succeeded"_s;
    case TextProcessingOutcome::cleanupFallback:
        return u"failed"_s;
    // Leaves the switch for the return below it, so the function returns a value on every path
    // without a default label that would hide a newly added case from the compiler's warnings.
    case TextProcessingOutcome::translationFailed:
        break;
    }
    return u"translation_failed"_s;
}

// An upload the server already holds (it knows the client record id) counts as accepted.
CloudHistoryResult<CloudHistoryDone> acceptance(
    const CloudHistoryResult<CloudHistoryRecord> &uploaded)
{
    // The cancellation test has to come before std::get, which throws if the error holds the other
    // alternative. Example: an upload succeeds but its files stay in the outbox; the next sync
    // sends it again, gets conflict, counts it as accepted and tries the removal once more.
    if (uploaded
        || (!isCancellation(uploaded.error())
            && std::get<CloudHistoryClientError>(uploaded.error())
                == CloudHistoryClientError::conflict))
        return CloudHistoryDone {};
    return uploaded.error();
}

// Which kind of store the options ask for. A cloud-backed setup also has inMemory set, but the
// constructor returns before using it.
struct StoreSetup
{
    bool cloudBacked = false;
    bool inMemory = false;
};

// Explicit options win; what is left open follows from the process. With nothing set, a normal
// program gets a cloud-backed history and a test host a local one in memory.
StoreSetup resolveSetup(const HistoryStore::Options &options)
{
    const bool testHost = isTestHost(options.process);
    StoreSetup setup;
    // The negations test whether the options are present, not what they hold: inMemory set to
    // false still makes the history local by default, as a storePath does.
    setup.cloudBacked
        = options.isCloudBacked.value_or(!options.inMemory && !options.storePath && !testHost);
    // In a test host a storePath alone still gives a store in memory; inMemory must also be false
    // for the path to be used.
    setup.inMemory = setup.cloudBacked || options.inMemory.value_or(testHost);
    return setup;
}

// Resolves to History.store inside a Quillo folder, which is made if needed under the given
// support folder or the user's data location. Failures carry the system's own text for the error
// code, which openLocalStore() puts into the message shown.
Result<QString, TranscriptionRecordDatabase::Error> defaultStorePath(
    const std::optional<QString> &applicationSupportPath)
{
    const QString support = applicationSupportPath.value_or(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (support.isEmpty())
        return TranscriptionRecordDatabase::Error::described(qt_error_string(ENOENT));
    const auto folder = PrivateFolder::make(support, u"Quillo");
    if (!folder)
        return TranscriptionRecordDatabase::Error::described(qt_error_string(EACCES));
    return *folder + u"/History.store"_s;
}

} // namespace

// A local history is open and read when the constructor returns. A cloud-backed one starts empty
// and without a session, and waits for updateSession().
HistoryStore::HistoryStore(Options options, Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , collaborators(std::move(collaborators))
    , saveContext(options.saveContext
              ? std::move(options.saveContext)
              : [](TranscriptionRecordDatabase &database) { return database.save(); })
    , appVersion(appVersionString(InformationDictionary::load()))
{
    const StoreSetup setup = resolveSetup(options);
    m_isCloudBacked = setup.cloudBacked;
    // A local history has no server preference to wait for, so its retention counts as loaded from
    // the start.
    m_hasLoadedRetention = !m_isCloudBacked;
    // A history kept with the account has no local store: SQLite is never loaded for it.
    if (m_isCloudBacked)
        return;
    // Must come before reload(), which reads the database and shows the initializationError set
    // here.
    openLocalStore(setup.inMemory, options);
    reload();
}

// Leaves the store with a usable database in every case. A path that cannot be resolved and a file
// that cannot be opened both end in the fallback below; an empty path opens a database in memory.
void HistoryStore::openLocalStore(bool inMemory, const Options &options)
{
    std::optional<QString> path;
    std::optional<TranscriptionRecordDatabase::Error> failure;
    if (!inMemory) {
        auto resolved = options.storePath
            ? Result<QString, TranscriptionRecordDatabase::Error>(*options.storePath)
            : defaultStorePath(options.applicationSupportPath);
        if (resolved)
            path = resolved.value();
        else
            failure = resolved.error();
    }
    if (!failure) {
        auto opened = TranscriptionRecordDatabase::open(path);
        if (opened)
            database = std::move(opened).value();
        else
            failure = opened.error();
    }
    if (failure) {
        // The history still works, in memory, and says why it could not open its file.
        auto fallback = TranscriptionRecordDatabase::open(std::nullopt);
        Q_ASSERT(fallback);
        database = std::move(fallback).value();
        // Without a path, saveChanges() reports memoryOnly instead of claiming that the record was
        // persisted.
        path.reset();
        // Kept apart from m_errorMessage, because later errors and successes overwrite that one,
        // while reload() puts this one back for as long as the store lives.
        initializationError = formatted(u"error.history.open", failure->description);
    }
    m_storePath = path;
    m_errorMessage = initializationError;
}

// Every task of the store stops with it (its handles cancel as they go): one left waiting, for a
// retry's next poll or a reply, would keep its frame and all it holds for good.
HistoryStore::~HistoryStore() = default;

// Holds a task for as long as it runs, since a handle that goes away cancels its task. Finished
// handles are swept at the next call, which keeps the list from growing with every save. The sync
// and the playback have handles of their own because a newer one replaces them.
void HistoryStore::keep(TaskHandle task)
{
    std::erase_if(ownTasks, [](const TaskHandle &kept) { return kept.isFinished(); });
    ownTasks.push_back(std::move(task));
}

void HistoryStore::showError(const std::optional<QString> &message)
{
    publish(*this, m_errorMessage, message, &HistoryStore::errorMessageChanged);
}

// Every change of the rows goes through here. Records are shared pointers, so the comparison asks
// whether the same objects stand in the same order, not whether their contents match;
// mergedRecords() reuses unchanged objects to make that hold. A field changed inside a shown
// record is therefore not noticed here and needs recordChanged, as in retryRecord().
void HistoryStore::setRecords(QList<Record> records)
{
    // A sync that finds every record as shown announces nothing: the pages keep their rows.
    if (records == m_records)
        return;
    m_records = std::move(records);
    // A recording whose entry left the list has no row left to stop it.
    const std::optional<QUuid> &played = m_loadingRecordID ? m_loadingRecordID : m_playingRecordID;
    // Runs after the new list is in place and before it is announced, so listeners never see a
    // playing or loading id whose row has just gone.
    if (played && std::none_of(m_records.cbegin(), m_records.cend(), [&](const Record &record) {
            return record->id == *played;
        }))
        stopPlayback();
    Q_EMIT recordsChanged();
}

void HistoryStore::setRefreshing(bool refreshing)
{
    publish(*this, m_isRefreshing, refreshing, &HistoryStore::refreshingChanged);
}

void HistoryStore::setUpdatingRetention(bool updating)
{
    publish(*this, m_isUpdatingRetention, updating, &HistoryStore::updatingRetentionChanged);
}

void HistoryStore::setLoadedRetention(bool loaded)
{
    publish(*this, m_hasLoadedRetention, loaded, &HistoryStore::loadedRetentionChanged);
}

void HistoryStore::setLoadedRecords(bool loaded)
{
    publish(*this, m_hasLoadedRecords, loaded, &HistoryStore::loadedRecordsChanged);
}

void HistoryStore::setPlayingRecordID(const std::optional<QUuid> &id)
{
    publish(*this, m_playingRecordID, id, &HistoryStore::playingRecordIDChanged);
}

void HistoryStore::setLoadingRecordID(const std::optional<QUuid> &id)
{
    publish(*this, m_loadingRecordID, id, &HistoryStore::loadingRecordIDChanged);
}

void HistoryStore::setRetention(HistoryRetention retention)
{
    publish(*this, m_retention, retention, &HistoryStore::retentionChanged);
}

// Local persistence.

void HistoryStore::reload()
{
    auto fetched = database->fetchAll();
    // On a failed read the rows shown before stay, and the loaded flag is left as it was.
    if (!fetched) {
        showError(formatted(u"error.history.read", fetched.error().description));
        return;
    }
    QList<Record> records;
    records.reserve(fetched.value().size());
    for (TranscriptionRecord &record : fetched.value())
        records.append(std::make_shared<TranscriptionRecord>(std::move(record)));
    setRecords(std::move(records));
    setLoadedRecords(true);
    // Shows the reason the file could not be opened again after each read, or clears the error if
    // there was none.
    showError(initializationError);
}

// Commits what the caller changed in the database. On failure the changes are rolled back, so that
// they do not slip into a later save, and the rows are left alone. On success the rows are read
// anew, and the result tells whether a file stands behind the database.
HistorySaveResult HistoryStore::saveChanges()
{
    if (const auto failure = saveContext(*database)) {
        database->rollback();
        showError(formatted(u"error.history.save", failure->description));
        return HistorySaveResult::failed;
    }
    // Cleared before reload(), not after: reload() may set a read error or the opening error,
    // which has to stay visible.
    showError(std::nullopt);
    reload();
    return m_storePath ? HistorySaveResult::persisted : HistorySaveResult::memoryOnly;
}

// Stores a dictation once, under its session ID. A second save with the same ID is ignored and
// does not overwrite the first text. The insert alone is not enough: saveChanges() commits it and
// refreshes the rows.
HistorySaveResult HistoryStore::saveLocalRecord(const QString &text,
    const std::optional<QString> &sourceApplication, const QUuid &sessionID,
    const TextProcessingMetadata &metadata)
{
    const auto exists = database->contains(sessionID);
    if (!exists) {
        showError(formatted(u"error.history.read", exists.error().description));
        return HistorySaveResult::failed;
    }
    if (exists.value())
        return HistorySaveResult::ignored;
    const TranscriptionRecord record(
        sessionID, text, collaborators.clock->now(), sourceApplication, metadata);
    if (const auto failure = database->insert(record)) {
        database->rollback();
        showError(formatted(u"error.history.save", failure->description));
        return HistorySaveResult::failed;
    }
    return saveChanges();
}

// Ends playback in whichever stage it is, and does nothing harmful when there is none. It covers
// both the download and the player, so callers need not know which of the two is under way.
void HistoryStore::stopPlayback()
{
    stopLoadingPlayback();
    if (player)
        player->pause();
    player.reset();
    setPlayingRecordID(std::nullopt);
}

void HistoryStore::stopLoadingPlayback()
{
    // Stopping the task abandons its request, and the connection with it.
    playbackTask = {};
    setLoadingRecordID(std::nullopt);
}

// A URL that does not name a local file is left alone.
void HistoryStore::discardRecording(const QUrl &file)
{
    // On the outbox's worker, behind a save of the same file still queued.
    if (file.isLocalFile())
        collaborators.outbox->removeRecording(file.toLocalFile());
}

// Returns true for the first attempt of a session and false for later ones. The ID is remembered
// before the outcome of the save is known, so a failed save counts as an attempt too, and a change
// of account does not reset it.
bool HistoryStore::markSessionAttempted(const QUuid &sessionID)
{
    if (attemptedSessionIDs.contains(sessionID))
        return false;
    attemptedSessionIDs.insert(sessionID);
    return true;
}

void HistoryStore::showErrorMessage(const QString &message)
{
    showError(message);
}

// Saving, deleting and clearing.

QString HistoryStore::uploadDeviceName(const QString &computerName)
{
    // Cutting by graphemes keeps an accented letter or a joined emoji whole where a cut by code
    // units could split it. A name of 300 graphemes keeps its first 255; one of spaces alone trims
    // to nothing and becomes the fallback name.
    const QStringList characters = Unicode::graphemes(Unicode::trimmed(computerName));
    const QString name = characters.mid(0, maximumDeviceNameLength).join(QString());
    return name.isEmpty() ? fallbackDeviceName : name;
}

// Fills in everything that can be had without waiting. The installation ID, device name and system
// version are left for the completion step in saveCloudRecord(), which runs on the outbox's
// worker. The caller passes the time in so that the upload and the row shown for it carry the same
// one.
CloudHistoryUpload HistoryStore::makeUpload(
    const CloudHistoryRecordDraft &record, const QDateTime &now) const
{
    const TextProcessingConfiguration &configuration = record.configuration;
    CloudHistoryUpload upload;
    upload.clientRecordID = record.sessionID;
    upload.occurredAt = now;
    upload.sourceApplication = record.sourceApplication.value_or(QString());
    upload.sourceText = Unicode::trimmed(record.sourceText);
    upload.text = record.text;
    upload.operation = rawValue(record.metadata.operation);
    upload.style = uploadStyle(configuration);
    // Tests the style chosen for the upload rather than the configured one, so that the
    // instructions go out only when the server is told the style is custom.
    if (upload.style == u"custom"_s && configuration.style.customStyle())
        upload.customInstruction = configuration.style.customStyle()->instructions;
    if (configuration.translationEnabled)
        upload.targetLanguage = rawValue(configuration.targetLanguage);
    upload.processingOutcome = uploadOutcome(record.failed, record.metadata.outcome);
    upload.status = record.failed ? CloudHistoryStatus::failed : CloudHistoryStatus::completed;
    if (record.safeError)
        upload.safeError = rawValue(*record.safeError);
    upload.removeTrailingPeriod = configuration.removeTrailingPeriod;
    if (record.archive) {
        upload.audioDurationMS = record.archive->durationMS;
        upload.audioBytes = record.archive->bytes;
        upload.audioSHA256 = record.archive->sha256;
    }
    upload.platform = uploadPlatform;
    upload.appVersion = appVersion;
    return upload;
}

// Ends a save that did not reach the queue. Its recording is discarded too, as no queued upload
// will refer to it.
HistorySaveResult HistoryStore::failSave(
    const CloudHistoryRecordDraft &record, const QString &description)
{
    if (record.archive)
        discardRecording(record.archive->url);
    showError(formatted(u"error.history.save", description));
    return HistorySaveResult::failed;
}

// Queues the dictation on disk, then shows it as a pending row and starts a sync. The result
// persisted means queued, not uploaded. settled may be empty; it is called at once without a
// session, otherwise after the write has ended, and not at all if the store is destroyed first.
void HistoryStore::saveCloudRecord(const CloudHistoryRecordDraft &record, SaveSettled settled)
{
    const auto tell = [&settled](HistorySaveResult result) {
        if (settled)
            settled(result);
    };
    if (!m_currentSession) {
        if (record.archive)
            discardRecording(record.archive->url);
        showError(L10n::string(u"history.cloud.requires_account"));
        tell(HistorySaveResult::failed);
        return;
    }
    const QDateTime now = collaborators.clock->now();
    const QString userID = m_currentSession->userID;
    std::optional<QString> recordingPath;
    if (record.archive)
        recordingPath = record.archive->url.toLocalFile();
    // What the upload takes from other programs and files is read on the outbox's worker, before
    // its files are written: the installation's identifier from the keychain at every save, so
    // that an item deleted meanwhile is made anew (the keychain answers from what it last read
    // until the keyring announces a change, else through a helper program, which waits for the
    // user when the keyring asks to be unlocked), the computer's name from hostnamed, the
    // system's version from a file.
    const auto identityFailure = std::make_shared<std::optional<KeychainStoreError>>();
    // Captures the collaborators it needs instead of this, because it runs on the worker, where
    // the store may be destroyed meanwhile. The reason for a failed identity read travels in the
    // shared identityFailure, since the return value only says that it failed.
    const auto complete = [identityStore = collaborators.identityStore,
                              computerName = collaborators.computerName, userID,
                              identityFailure](CloudHistoryUpload &upload) {
        auto read = identityStore->installationID(userID);
        if (!read) {
            *identityFailure = read.error();
            return false;
        }
        upload.installationID = read.value();
        upload.deviceName
            = uploadDeviceName(computerName ? computerName->computerName() : QString());
        upload.osVersion = QSysInfo::prettyProductName();
        return true;
    };
    // Queued now, behind every earlier call: a later save of the same record and a later sync's
    // listing come after it.
    auto written = collaborators.outbox->enqueue(
        makeUpload(record, now), complete, recordingPath, collaborators.environment, userID);
    keep(TaskHandle::start(this,
        [written = std::move(written), identityFailure, session = *m_currentSession,
            revision = sessionRevision, record, now, settled = std::move(settled)](
            TaskTarget<HistoryStore> self) mutable -> QCoro::Task<> {
            // The store may have been destroyed or the account changed during this wait, so self
            // is tested first and the session before the rows are touched.
            const auto queued = co_await std::move(written);
            if (!self)
                co_return;
            if (!queued) {
                // A keychain failure is the more exact reason, so it takes precedence over the
                // outbox's own description.
                const HistorySaveResult failed = self->failSave(record,
                    *identityFailure ? localizedDescription(**identityFailure)
                                     : queued.error().description);
                if (settled)
                    settled(failed);
                co_return;
            }
            // An entry saved for an account that is no longer signed in waits in its outbox.
            if (self->isSessionCurrent(session, revision)) {
                // Taken from the queued payload, not from the record, because only the payload has
                // the device name that the completion step added.
                const CloudHistoryUpload &upload = queued.value().payload;
                auto entry = std::make_shared<TranscriptionRecord>(
                    record.sessionID, record.text, now, record.sourceApplication, record.metadata);
                entry->cloudStatus = rawValue(upload.status);
                if (!upload.safeError.isEmpty())
                    entry->safeError = upload.safeError;
                entry->deviceName = upload.deviceName;
                entry->audioDurationMS = upload.audioDurationMS;
                entry->audioBytes = upload.audioBytes;
                entry->isPendingUpload = true;
                QList<Record> records = self->m_records;
                // Saving a record again replaces its row instead of adding a second one with the
                // same ID. The new row goes to the front as the latest.
                records.removeIf([&](const Record &shown) { return shown->id == entry->id; });
                records.prepend(std::move(entry));
                self->setRecords(std::move(records));
                self->showError(std::nullopt);
                // The new sync lists the outbox after this write and so uploads the entry just
                // queued.
                self->refresh();
            }
            if (settled)
                settled(HistorySaveResult::persisted);
        }));
}

// Takes one of three ways: a local record is removed from the database, a record still queued is
// dropped from the outbox, and a record the server holds is deleted there first.
void HistoryStore::deleteRecord(const TranscriptionRecord &record)
{
    if (!m_isCloudBacked) {
        if (const auto failure = database->remove(record.id)) {
            database->rollback();
            showError(formatted(u"error.history.save", failure->description));
            return;
        }
        saveChanges();
        return;
    }
    if (!m_currentSession)
        return;
    const QUuid id = record.id;
    // Without a remote ID the server has no copy to address. If the record is not pending either,
    // there is nothing to delete.
    if (!record.remoteID) {
        if (!record.isPendingUpload)
            return;
        // Not awaited: the row disappears at once while the outbox works through its queue.
        collaborators.outbox->removeUploadForRecord(
            id, collaborators.environment, m_currentSession->userID);
        QList<Record> records = m_records;
        records.removeIf([&](const Record &shown) { return shown->id == id; });
        setRecords(std::move(records));
        return;
    }
    keep(TaskHandle::start(this,
        [session = *m_currentSession, revision = sessionRevision, remoteID = *record.remoteID, id](
            TaskTarget<HistoryStore> self) {
            return deleteRemoteRecord(self, session, revision, remoteID, id);
        }));
}

// Takes its arguments by value, because the coroutine's frame outlives the call and references to
// the caller's objects would dangle after the first wait. The row goes only after the server has
// confirmed, so after a failure it is still there.
QCoro::Task<> HistoryStore::deleteRemoteRecord(TaskTarget<HistoryStore> self,
    QuilloAccountSession session, QUuid revision, QString remoteID, QUuid id)
{
    const auto client = self->collaborators.cloudClient;
    const auto deleted = co_await client->deleteRecord(remoteID, session.token, self.stopToken());
    if (!continuesAfter(self, deleted, session, revision))
        co_return;
    // Starts from the rows as they are now, not as they were before the wait, so that changes made
    // meanwhile survive.
    QList<Record> records = self->m_records;
    records.removeIf([&id](const Record &shown) { return shown->id == id; });
    self->setRecords(std::move(records));
    self->showError(std::nullopt);
}

void HistoryStore::clearAll()
{
    if (!m_isCloudBacked) {
        // Saves here and not through saveChanges(), which would word a failure as a failed save
        // instead of a failed clearing.
        std::optional<TranscriptionRecordDatabase::Error> failure = database->removeAll();
        if (!failure)
            failure = database->save();
        if (failure) {
            database->rollback();
            showError(formatted(u"error.history.clear", failure->description));
            return;
        }
        showError(std::nullopt);
        reload();
        return;
    }
    if (!m_currentSession)
        return;
    // Only what is queued now goes with the server's records: a dictation saved while the
    // request travels is uploaded by a later sync. The listing is queued now, behind the saves
    // made so far.
    auto listed = collaborators.outbox->pendingUploads(
        collaborators.environment, m_currentSession->userID);
    keep(TaskHandle::start(this,
        [listed = std::move(listed), session = *m_currentSession, revision = sessionRevision,
            client = collaborators.cloudClient](
            TaskTarget<HistoryStore> self) mutable -> QCoro::Task<> {
            const QList<PendingHistoryUpload> cleared = co_await std::move(listed);
            if (!self)
                co_return;
            const auto deleted = co_await client->deleteAllRecords(session.token, self.stopToken());
            if (!continuesAfter(self, deleted, session, revision))
                co_return;
            const std::shared_ptr<AsyncCloudHistoryOutbox> outbox = self->collaborators.outbox;
            const QString environment = self->collaborators.environment;
            // Runs after the server has confirmed, so a failed request leaves the queue whole. The
            // removals are not awaited; the listing below is queued behind them and sees their
            // effect.
            for (const PendingHistoryUpload &upload : cleared)
                (void)outbox->removeUpload(upload, environment, session.userID);
            // Example: A and B are queued when clearing starts, and C is saved while the request
            // travels. A and B are removed, this listing returns C, and C is the one row left.
            const QList<PendingHistoryUpload> left
                = co_await outbox->pendingUploads(environment, session.userID);
            if (!self || !self->isSessionCurrent(session, revision))
                co_return;
            self->stopPlayback();
            self->setRecords(pendingRecords(left));
            self->setLoadedRecords(true);
            self->showError(std::nullopt);
        }));
}

// The account session and the cloud sync.

void HistoryStore::updateSession(const std::optional<QuilloAccountSession> &session)
{
    // A local history belongs to no account, so account changes pass it by.
    if (!m_isCloudBacked)
        return;
    syncTask.cancel();
    syncTask = {};
    stopPlayback();
    // A new revision even for the same account: signing out and in again with the same user and
    // token still makes replies to earlier requests stale. It must be set before refresh(), which
    // captures it.
    sessionRevision = QUuid::createUuid();
    syncGeneration = QUuid::createUuid();
    m_currentSession = session;
    setRecords({});
    setLoadedRecords(false);
    showError(std::nullopt);
    // A placeholder until the preferences arrive. The cleared loaded flag marks it as such, and
    // keepsCloudRecords() and updateRetention() both refuse to act on it.
    setRetention(HistoryRetention::thirtyDays);
    setLoadedRetention(false);
    setRefreshing(false);
    setUpdatingRetention(false);
    if (session)
        refresh();
}

void HistoryStore::removeAccountUploads()
{
    // Needs the session still held, so it has to be called before updateSession() signs the
    // account out.
    if (m_isCloudBacked && m_currentSession)
        collaborators.outbox->removeAll(collaborators.environment, m_currentSession->userID);
}

// For an account this stays false from sign-in until the first sync has read the preferences, not
// just while the history is turned off.
bool HistoryStore::isStorageEnabled() const
{
    if (!m_isCloudBacked)
        return true;
    return m_currentSession && keepsCloudRecords();
}

bool HistoryStore::keepsCloudRecords() const
{
    return m_hasLoadedRetention && m_retention != HistoryRetention::disabled;
}

// Starts a sync from the beginning, replacing one still running. An upload cut short by that stays
// in the outbox, and the new sync sends it again.
void HistoryStore::refresh()
{
    if (!m_isCloudBacked || !m_currentSession)
        return;
    syncTask.cancel();
    const QUuid revision = sessionRevision;
    // The revision tells sessions apart, the generation tells syncs of one session apart. Without
    // it, a replaced sync that resumes late could clear the refreshing flag of its successor.
    syncGeneration = QUuid::createUuid();
    const QUuid generation = syncGeneration;
    setRefreshing(true);
    syncTask = TaskHandle::start(this,
        [session = *m_currentSession, revision, generation](
            TaskTarget<HistoryStore> self) -> QCoro::Task<> {
            // A newer sync or a session change owns the view and the flags now.
            const auto isLatest = [&] {
                return self.get() != nullptr && self->isSessionCurrent(session, revision)
                    && self->syncGeneration == generation;
            };
            const std::optional<CloudHistoryClientError> failure
                = co_await syncRecords(self, session, revision);
            if (!isLatest())
                co_return;
            // A failed sync shows what is known here: the records shown, with the uploads
            // queued now.
            if (failure) {
                const QList<PendingHistoryUpload> queued
                    = co_await self->collaborators.outbox->pendingUploads(
                        self->collaborators.environment, session.userID);
                // Asked again because the listing was another wait, in which a newer sync may have
                // started.
                if (!isLatest())
                    co_return;
                self->showLocalRecords(queued);
                self->presentSyncError(*failure);
            }
            self->setRefreshing(false);
            // Comes last because dropping the handle cancels the task, which is this one.
            self->syncTask = {};
        });
}

// The test to make after each wait before touching the rows. The revision changes with each
// updateSession(); user and token are compared as well.
bool HistoryStore::isSessionCurrent(
    const QuilloAccountSession &session, const QUuid &revision) const
{
    return sessionRevision == revision && m_currentSession
        && m_currentSession->userID == session.userID && m_currentSession->token == session.token;
}

void HistoryStore::presentSyncError(CloudHistoryClientError error)
{
    showError(L10n::string(error == CloudHistoryClientError::unauthorized
            ? u"account.error.unauthorized"
            : u"history.cloud.sync_failed"));
}

void HistoryStore::presentPlaybackError()
{
    showError(L10n::string(u"history.audio.play_failed"));
}

// The common check after a server call: true only if the store still exists, the call succeeded
// and the session is unchanged. A failure is shown here, so callers just return. A cancellation
// stays silent, since whoever stopped the task has no use for an error.
template<typename T>
bool HistoryStore::continuesAfter(const TaskTarget<HistoryStore> &self,
    const CloudHistoryResult<T> &reply, const QuilloAccountSession &session, const QUuid &revision,
    FailureView view)
{
    if (!self)
        return false;
    if (!reply) {
        if (isCancellation(reply.error()))
            return false;
        const auto error = std::get<CloudHistoryClientError>(reply.error());
        // While a recording is fetched, an invalid response means it cannot be played, so the
        // playback message fits better. Other failures, such as unauthorized, keep their usual
        // message.
        if (view == FailureView::recording
            && error == CloudHistoryClientError::invalidResponse)
            self->presentPlaybackError();
        else
            self->presentSyncError(error);
        return false;
    }
    return self->isSessionCurrent(session, revision);
}

// Takes over a retention confirmed by the server. Turning the history off also empties the
// account's outbox, so dictations queued earlier are not uploaded by a later sync.
void HistoryStore::applyRetention(HistoryRetention retention, const QuilloAccountSession &session)
{
    setRetention(retention);
    setLoadedRetention(true);
    if (retention == HistoryRetention::disabled)
        collaborators.outbox->removeAll(collaborators.environment, session.userID);
}

// The counterpart of continuesAfter() for the sync, which returns a failure instead of showing it
// so that refresh() can first check whether it is still the latest. An empty optional means go on,
// a SyncEnd without a failure means stop silently, and one with a failure means stop and report
// it. Example: cancellation gives SyncEnd {}, unauthorized gives SyncEnd {unauthorized}.
template<typename T>
std::optional<HistoryStore::SyncEnd> HistoryStore::syncEndAfter(const TaskTarget<HistoryStore> &self,
    const CloudHistoryResult<T> &reply, const QuilloAccountSession &session, const QUuid &revision)
{
    if (!self)
        return SyncEnd {};
    if (!reply) {
        if (isCancellation(reply.error()))
            return SyncEnd {};
        return SyncEnd {std::get<CloudHistoryClientError>(reply.error())};
    }
    if (!self->isSessionCurrent(session, revision))
        return SyncEnd {};
    return std::nullopt;
}

// Runs one sync in fixed order: preferences, uploads, listing, merge. It returns the failure for
// refresh() to show. An empty result means that it finished or was overtaken; refresh() tells the
// two apart with isLatest().
QCoro::Task<std::optional<CloudHistoryClientError>> HistoryStore::syncRecords(
    TaskTarget<HistoryStore> self, QuilloAccountSession session, QUuid revision)
{
    if (!self)
        co_return std::nullopt;
    const auto client = self->collaborators.cloudClient;
    // Comes first because the retention decides whether anything may be uploaded at all.
    const auto preferences = co_await client->fetchPreferences(session.token, self.stopToken());
    if (const auto end = syncEndAfter(self, preferences, session, revision))
        co_return end->failure;
    const auto retention = historyRetention(preferences.value().retentionDays);
    // A count outside the known cases, such as 14, ends the sync before any upload, with the
    // retention left as it was.
    if (!retention)
        co_return CloudHistoryClientError::invalidResponse;
    self->applyRetention(*retention, session);
    if (*retention == HistoryRetention::disabled) {
        self->showMergedRecords({});
        co_return std::nullopt;
    }

    // One listing, taken now, behind every write asked before it: an entry whose files could
    // not be removed after its upload is not sent twice in one sync.
    bool everyUploadRemoved = true;
    const std::shared_ptr<AsyncCloudHistoryOutbox> outbox = self->collaborators.outbox;
    const QString environment = self->collaborators.environment;
    const QList<PendingHistoryUpload> uploads
        = co_await outbox->pendingUploads(environment, session.userID);
    // Uploads one at a time. The first failure ends the sync; entries already accepted have been
    // taken out of the queue, and the rest wait for the next sync.
    for (const PendingHistoryUpload &upload : uploads) {
        if (!self)
            co_return std::nullopt;
        QueuedRecording recording = co_await outbox->recording(upload, environment, session.userID);
        if (!self)
            co_return std::nullopt;
        // A recording that is there but cannot be read stays queued for a later sync rather
        // than reaching the server without its audio.
        if (recording.unreadable)
            co_return CloudHistoryClientError::invalidResponse;
        const auto uploaded = co_await client->uploadRecord(
            upload.payload, std::move(recording.audio), session.token, self.stopToken());
        if (const auto end = syncEndAfter(self, acceptance(uploaded), session, revision))
            co_return end->failure;
        // Removed only after the server has accepted it, so that a failure before this point loses
        // nothing. A failed removal does not stop the sync; it is remembered and reported at the
        // end.
        if (!co_await outbox->removeUpload(upload, environment, session.userID))
            everyUploadRemoved = false;
    }

    std::optional<QList<Record>> merged;
    {
        // The block ends the life of the fetched listing before the rows are published.
        const auto fetched = co_await client->fetchRecords(session.token, self.stopToken());
        if (const auto end = syncEndAfter(self, fetched, session, revision))
            co_return end->failure;
        merged = co_await mergeWithQueued(self, fetched.value(), session);
        if (!merged || !self->isSessionCurrent(session, revision))
            co_return std::nullopt;
    }
    // The decoded listing is freed before the views rebuild for the new records, so what they
    // allocate does not stay scattered between the listing's freed pages.
    self->showMergedRecords(std::move(*merged));
    returnFreedMemory();
    // Has to follow showMergedRecords(), which clears the error. The sync still returns no
    // failure, because the rows are up to date and refresh() need not fall back to the local ones.
    if (!everyUploadRemoved)
        self->presentSyncError(CloudHistoryClientError::invalidResponse);
    co_return std::nullopt;
}

// Lists the outbox after the server's records have arrived, so that a dictation queued during the
// request is not missing from the rows. The result is empty only if the store is gone; the caller
// still has to check the session.
QCoro::Task<std::optional<QList<HistoryStore::Record>>> HistoryStore::mergeWithQueued(
    TaskTarget<HistoryStore> self, QList<CloudHistoryRecord> items, QuilloAccountSession session)
{
    const QList<PendingHistoryUpload> queued = co_await self->collaborators.outbox->pendingUploads(
        self->collaborators.environment, session.userID);
    if (!self)
        co_return std::nullopt;
    co_return self->mergedRecords(items, queued);
}

// Server records come first, in the server's order, then queued uploads the server does not list;
// for a record in both, the server's version wins. Example: A and B are shown, the server sends A
// unchanged and B changed, and B and C are queued. The result is the old object for A, a new one
// for B and a pending C.
QList<HistoryStore::Record> HistoryStore::mergedRecords(
    const QList<CloudHistoryRecord> &items, const QList<PendingHistoryUpload> &queued) const
{
    // A record the server still holds unchanged keeps its object, so a re-sync allocates only
    // what changed and the listing's decoded pages are freed whole afterwards.
    QHash<QUuid, Record> shown;
    shown.reserve(m_records.size());
    for (const Record &record : std::as_const(m_records))
        shown.insert(record->id, record);
    QList<Record> merged;
    merged.reserve(items.size());
    QSet<QUuid> ids;
    ids.reserve(items.size());
    for (const CloudHistoryRecord &item : items) {
        TranscriptionRecord record = TranscriptionRecord::fromCloudItem(item);
        const Record same = shown.value(item.clientRecordID);
        // A record not shown before gives a null pointer here, which the first test catches before
        // the contents are compared.
        merged.append(same && *same == record
                ? same
                : std::make_shared<TranscriptionRecord>(std::move(record)));
        ids.insert(item.clientRecordID);
    }
    for (Record &pending : pendingRecords(queued)) {
        if (!ids.contains(pending->id))
            merged.append(std::move(pending));
    }
    return merged;
}

// The end of a successful load, also used with an empty list when the history is off: an empty
// history that has loaded differs from one not loaded yet.
void HistoryStore::showMergedRecords(QList<Record> records)
{
    publishSorted(std::move(records));
    setLoadedRecords(true);
    showError(std::nullopt);
}

// The fallback after a failed sync. Unlike in mergedRecords(), the queued version wins over a
// shown row with the same ID, because no fresh listing says that the server has it. The loaded
// flag is left alone, as nothing was fetched.
void HistoryStore::showLocalRecords(const QList<PendingHistoryUpload> &queued)
{
    const QList<Record> pending = pendingRecords(queued);
    QSet<QUuid> ids;
    for (const Record &record : pending)
        ids.insert(record->id);
    QList<Record> local;
    for (const Record &shown : m_records) {
        if (!ids.contains(shown->id))
            local.append(shown);
    }
    local.append(pending);
    publishSorted(std::move(local));
}

QList<HistoryStore::Record> HistoryStore::pendingRecords(const QList<PendingHistoryUpload> &queued)
{
    QList<Record> records;
    records.reserve(queued.size());
    for (const PendingHistoryUpload &upload : queued)
        records.append(std::make_shared<TranscriptionRecord>(recordFromPendingUpload(upload)));
    return records;
}

// Pending rows are appended after the server's, so the merged list may be out of order: rows of
// 10:05 and 09:00 followed by a pending one of 10:07 become 10:07, 10:05, 09:00. Rows of the same
// time keep their relative order, so they do not swap places between syncs.
void HistoryStore::publishSorted(QList<Record> records)
{
    const auto newerFirst = [](const Record &left, const Record &right) {
        return left->createdAt > right->createdAt;
    };
    // A listing comes newest first already.
    if (!std::is_sorted(records.cbegin(), records.cend(), newerFirst))
        std::stable_sort(records.begin(), records.end(), newerFirst);
    setRecords(std::move(records));
}

// Rebuilds a row from its queued upload alone, which is how pending dictations appear again after
// a restart. It sets the same fields as the entry that saveCloudRecord() shows.
TranscriptionRecord HistoryStore::recordFromPendingUpload(const PendingHistoryUpload &upload)
{
    const CloudHistoryUpload &payload = upload.payload;
    // Empty text stands for no application, the reverse of what makeUpload() writes.
    TranscriptionRecord record(payload.clientRecordID, payload.text, payload.occurredAt,
        payload.sourceApplication.isEmpty() ? std::nullopt
                                            : std::optional(payload.sourceApplication),
        TranscriptionRecord::cloudMetadata(
            payload.operation, payload.processingOutcome, payload.targetLanguage));
    record.cloudStatus = rawValue(payload.status);
    if (!payload.safeError.isEmpty())
        record.safeError = payload.safeError;
    record.deviceName = payload.deviceName;
    record.audioDurationMS = payload.audioDurationMS;
    record.audioBytes = payload.audioBytes;
    record.isPendingUpload = true;
    return record;
}

// Retention.

void HistoryStore::updateRetention(HistoryRetention retention)
{
    // Before the preferences are loaded m_retention is just a placeholder, so comparing with it
    // would mean nothing. One change runs at a time; a request during another is dropped, not
    // queued.
    if (!m_isCloudBacked || !m_hasLoadedRetention || retention == m_retention
        || m_isUpdatingRetention || !m_currentSession)
        return;
    setUpdatingRetention(true);
    keep(TaskHandle::start(this,
        [session = *m_currentSession, revision = sessionRevision,
            client = collaborators.cloudClient,
            retention](TaskTarget<HistoryStore> self) -> QCoro::Task<> {
            const auto reply
                = co_await client->updatePreferences(retention, session.token, self.stopToken());
            // A failed change is over, cancelled or not, whichever session is current.
            if (self.get() != nullptr && !reply)
                self->setUpdatingRetention(false);
            // After a success under another session the updating flag is left alone:
            // updateSession() has already reset it for the new one.
            if (!continuesAfter(self, reply, session, revision))
                co_return;
            // Applies what the server answered, not what was asked for, so the setting shown is
            // the one in force there.
            const auto applied = historyRetention(reply.value().retentionDays);
            if (!applied) {
                self->setUpdatingRetention(false);
                self->presentSyncError(CloudHistoryClientError::invalidResponse);
                co_return;
            }
            self->applyRetention(*applied, session);
            // With the history off no listing is fetched; the rows are emptied here and count as
            // loaded.
            if (*applied == HistoryRetention::disabled) {
                self->stopPlayback();
                self->showMergedRecords({});
            } else {
                self->showError(std::nullopt);
            }
            self->setUpdatingRetention(false);
            // Fetches the records again under the new period, after the updating flag has been
            // cleared.
            if (*applied != HistoryRetention::disabled)
                self->refresh();
        }));
}

// Retry and playback.

void HistoryStore::retryRecord(const Record &record)
{
    // A retry works from the audio on the server, so it needs a record that failed there and still
    // has its recording.
    if (!m_currentSession || !record->remoteID
        || record->cloudHistoryStatus() != CloudHistoryStatus::failed || !record->hasRemoteAudio())
        return;
    keep(TaskHandle::start(this,
        [session = *m_currentSession, revision = sessionRevision,
            client = collaborators.cloudClient, clock = collaborators.clock,
            remoteID = *record->remoteID, record](TaskTarget<HistoryStore> self) -> QCoro::Task<> {
            const auto retried
                = co_await client->retryRecord(remoteID, session.token, self.stopToken());
            if (!continuesAfter(self, retried, session, revision))
                co_return;
            // Changes the shared record in place, so the row shows the retry at once, before the
            // first poll. The list itself is unchanged, hence the signal for this one record.
            record->cloudStatus = rawValue(CloudHistoryStatus::queued);
            Q_EMIT self->recordChanged(record->id);

            // Waits before each fetch and shows every listing it gets. Example: with the statuses
            // queued, processing and completed, the third poll shows the result and ends the task.
            // At retryPollLimit it stops quietly, leaving the last status shown.
            for (int polls = 0; polls < retryPollLimit;) {
                co_await sleep(*clock, retryPollInterval, self.stopToken());
                if (!self || !self->isSessionCurrent(session, revision))
                    co_return;
                const auto fetched = co_await client->fetchRecords(session.token, self.stopToken());
                if (!continuesAfter(self, fetched, session, revision))
                    co_return;
                auto merged = co_await mergeWithQueued(self, fetched.value(), session);
                if (!merged || !self->isSessionCurrent(session, revision))
                    co_return;
                self->showMergedRecords(std::move(*merged));
                const auto found = std::find_if(fetched.value().begin(), fetched.value().end(),
                    [&](const CloudHistoryRecord &item) { return item.id == remoteID; });
                // A record that is no longer listed ends the polling as well, as does any status
                // other than queued or processing.
                if (found == fetched.value().end()
                    || (found->status != CloudHistoryStatus::queued
                        && found->status != CloudHistoryStatus::processing))
                    co_return;
                ++polls;
            }
        }));
}

void HistoryStore::togglePlayback(const TranscriptionRecord &record)
{
    // A second press stops the recording in either stage, loading or playing.
    if (m_playingRecordID == record.id || m_loadingRecordID == record.id) {
        stopPlayback();
        return;
    }
    // The task below dereferences remoteID and audioFilename without testing them and relies on
    // this check.
    if (!m_currentSession || !record.hasRemoteAudio())
        return;
    // Ends another recording's download or playback first, so that one is active at a time.
    stopPlayback();
    setLoadingRecordID(record.id);
    // The recorded size caps the download, but never above maximumRecordingBytes. A size of 0
    // gives no bound of its own, so the maximum applies.
    const qint64 sizeLimit = record.audioBytes > 0
        ? std::min(record.audioBytes, maximumRecordingBytes)
        : maximumRecordingBytes;
    playbackTask = TaskHandle::start(this,
        [session = *m_currentSession, revision = sessionRevision,
            client = collaborators.cloudClient, remoteID = *record.remoteID,
            audioFilename = *record.audioFilename, id = record.id,
            sizeLimit](TaskTarget<HistoryStore> self) -> QCoro::Task<> {
            // Every end but a stop (which has cleared it) ends the loading here.
            const auto ended = [&self] {
                if (self)
                    self->setLoadingRecordID(std::nullopt);
            };
            const auto address = co_await client->audioURL(
                remoteID, audioFilename, session.token, self.stopToken());
            if (!continuesAfter(self, address, session, revision)) {
                ended();
                co_return;
            }
            // Read whole over the backend's own connections, so that the recording has the same
            // trust as every other request.
            auto audio = co_await client->fetchAudio(address.value(), sizeLimit, self.stopToken());
            if (!continuesAfter(self, audio, session, revision, FailureView::recording)) {
                ended();
                co_return;
            }
            // Clears the loading id before play() sets the playing one, so that the two are not
            // set together.
            ended();
            self->play(id, std::move(audio).value());
        });
}

// Expects that nothing is playing, which togglePlayback() has seen to. Without a factory, or when
// it yields no player, the playback error is shown and no playing id is set.
void HistoryStore::play(const QUuid &id, QByteArray audio)
{
    player = collaborators.makePlayer ? collaborators.makePlayer() : nullptr;
    if (!player) {
        presentPlaybackError();
        return;
    }
    setPlayingRecordID(id);
    const QPointer<HistoryStore> store(this);
    // Serves only as an identity and is never dereferenced, since the player may be gone when the
    // queued call runs.
    const AudioStreamPlayer *started = player.get();
    // Stopping destroys the player: never from inside its own call.
    player->play(std::move(audio), [store, started](AudioPlaybackEnd end) {
        QMetaObject::invokeMethod(
            store,
            [store, started, end] {
                // The end of a player that has since been stopped or replaced must not stop the
                // current one.
                if (!store || store->player.get() != started)
                    return;
                // Stops first, so that the row is no longer marked as playing when the error
                // appears.
                store->stopPlayback();
                if (end == AudioPlaybackEnd::failed)
                    store->presentPlaybackError();
            },
            Qt::QueuedConnection);
    });
}

} // namespace Quillo
