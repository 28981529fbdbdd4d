#pragma once

#include "Backend/QuilloAccountSession.h"
#include "History/AsyncCloudHistoryOutbox.h"
#include "History/CloudHistoryServing.h"
#include "History/DictationHistoryStoring.h"
#include "History/HistoryInstallationIdentifying.h"
#include "History/HistoryRetention.h"
#include "History/HistorySessionUpdating.h"
#include "History/TranscriptionRecord.h"
#include "History/TranscriptionRecordDatabase.h"
#include "Platform/AudioStreamPlayer.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Quillo {

class ComputerNaming;

// The one dictation history of the running program. Built local, it is the content of its own
// record database (on disk, or in memory in a test host); built cloud-backed, as the program
// builds it, it is the signed-in account's server history together with the uploads still
// waiting in the outbox, and its database stays in memory and unused. The outbox is read and
// written on its own worker thread, and cloud work runs in tasks
// that hold the store weakly and apply a result only while the session it began with is still
// current (`sessionRevision`), a sync only while it is the latest (`syncGeneration`). Each
// published value has its own change signal. Main thread only.
class HistoryStore final
    : public QObject
    , public HistorySessionUpdating
    , public DictationHistoryStoring
{
    Q_OBJECT

public:
    using Record = std::shared_ptr<TranscriptionRecord>;
    using SaveStep = std::function<std::optional<TranscriptionRecordDatabase::Error>(
        TranscriptionRecordDatabase &)>;

    // How the store is built; unset options take their defaults.
    struct Options
    {
        std::optional<bool> inMemory;
        std::optional<QString> storePath;
        // Commits the database's changes by default.
        SaveStep saveContext;
        std::optional<bool> isCloudBacked;
        // Decides the defaults: a test host keeps a local history in memory.
        QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
        // Where the default database file lives: "$XDG_DATA_HOME/Quillo/History.store" when none.
        std::optional<QString> applicationSupportPath;
    };

    struct Collaborators
    {
        std::shared_ptr<CloudHistoryServing> cloudClient;
        // Every read and write of the outbox runs on its worker, in the order asked.
        std::shared_ptr<AsyncCloudHistoryOutbox> outbox;
        std::shared_ptr<HistoryInstallationIdentifying> identityStore;
        // The backend environment's name: the first folder of the account's outbox.
        QString environment;
        std::shared_ptr<ComputerNaming> computerName;
        AudioStreamPlayerFactory makePlayer;
        // Records are dated by its wall time; the retry's polls wait on its continuous time.
        Clock *clock = &SystemClock::shared();
    };

    static constexpr std::chrono::seconds retryPollInterval {2};
    static constexpr int retryPollLimit = 60;
    // More than any recording reaches (half an hour of the program's own is under 11 MB): a
    // download that passes it, for a record that does not give its size, is no recording.
    static constexpr qint64 maximumRecordingBytes = 64 * 1024 * 1024;

    HistoryStore(Options options, Collaborators collaborators, QObject *parent = nullptr);
    ~HistoryStore() override;

    // Published state.
    const QList<Record> &records() const { return m_records; }
    // The clock the records are dated by: the pages that show them read today from it.
    const Clock &clock() const { return *collaborators.clock; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    HistoryRetention retention() const { return m_retention; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isUpdatingRetention() const { return m_isUpdatingRetention; }
    bool hasLoadedRetention() const { return m_hasLoadedRetention; }
    // The records shown are the history as it was read (the local database, or the account's
    // server listing or its history switched off) at least once since the session began; a
    // failure afterwards keeps it so.
    bool hasLoadedRecords() const { return m_hasLoadedRecords; }
    const std::optional<QUuid> &playingRecordID() const { return m_playingRecordID; }
    // The entry whose recording is on its way to be played.
    const std::optional<QUuid> &loadingRecordID() const { return m_loadingRecordID; }

    const std::optional<QString> &storePath() const { return m_storePath; }
    const QString &environment() const { return collaborators.environment; }
    const std::optional<QuilloAccountSession> &currentSession() const { return m_currentSession; }

    // The local history's database: its file, else memory with the reason kept for display.
    void openLocalStore(bool inMemory, const Options &options);
    // The local history: records from the database, newest first.
    void reload();
    HistorySaveResult saveChanges();
    // Ends the playback, and a recording's download for it.
    void stopPlayback();
    // Ends a recording's download, which then never plays; a recording that plays goes on.
    void stopLoadingPlayback();
    // Deletes a recording the history does not keep, on the outbox's worker; a failure is ignored.
    void discardRecording(const QUrl &file);

    // Saving, deleting and clearing.
    void deleteRecord(const TranscriptionRecord &record);
    void clearAll();

    // The account session and the cloud sync.
    void refresh();
    bool isSessionCurrent(const QuilloAccountSession &session, const QUuid &revision) const;
    void presentSyncError(CloudHistoryClientError error);
    // A recording that cannot be played: too large, not audio the player reads, or no player.
    void presentPlaybackError();
    void updateRetention(HistoryRetention retention);
    void retryRecord(const Record &record);
    // Plays the entry's recording, downloaded whole first, in place of any other; stops it, or
    // its download, when it is the one playing or loading. Only the latest request plays. A
    // download longer than the entry's `audioBytes` (when known) or than maximumRecordingBytes,
    // one that stands still for a request's time-out, and a recording that cannot be played
    // show the request's error.
    void togglePlayback(const TranscriptionRecord &record);

    static TranscriptionRecord recordFromPendingUpload(const PendingHistoryUpload &upload);
    // The computer's name as uploads carry it: trimmed, at most 255 characters, "Mac" when
    // empty.
    static QString uploadDeviceName(const QString &computerName);

    // HistorySessionUpdating
    void updateSession(const std::optional<QuilloAccountSession> &session) override;
    void removeAccountUploads() override;

    // DictationHistoryStoring
    bool isStorageEnabled() const override;
    bool isCloudBacked() const override { return m_isCloudBacked; }
    bool keepsCloudRecords() const override;
    bool markSessionAttempted(const QUuid &sessionID) override;
    HistorySaveResult saveLocalRecord(const QString &text,
        const std::optional<QString> &sourceApplication, const QUuid &sessionID,
        const TextProcessingMetadata &metadata) override;
    // Queues the entry's files on the outbox's worker; once they are written, shows the entry
    // (while the session it was saved for is current), syncs, and tells `settled`.
    void saveCloudRecord(const CloudHistoryRecordDraft &record, SaveSettled settled) override;
    void discardFile(const QUrl &file) override { discardRecording(file); }
    void showErrorMessage(const QString &message) override;

Q_SIGNALS:
    void recordsChanged();
    void errorMessageChanged();
    void retentionChanged();
    void refreshingChanged();
    void updatingRetentionChanged();
    void loadedRetentionChanged();
    void loadedRecordsChanged();
    void playingRecordIDChanged();
    void loadingRecordIDChanged();
    // A record of the list changed in place (a retried record became "queued").
    void recordChanged(const QUuid &id);

private:
    // How a task shows the failure of a client call.
    enum class FailureView {
        // The error text, whichever session is current.
        message,
        // The read of a recording: one that cannot be had as audio (too large, not a reply)
        // shows the playback error; a failed connection or a refusal, the error text.
        recording,
    };

    // Whether a task goes on after awaiting a client call made for `session`: not once the store
    // is gone or the task stopped, not after a failure (shown as `view` says unless it was a
    // cancellation), and not when the session changed meanwhile.
    template<typename T>
    static bool continuesAfter(const TaskTarget<HistoryStore> &self,
        const CloudHistoryResult<T> &reply, const QuilloAccountSession &session,
        const QUuid &revision, FailureView view = FailureView::message);
    static QCoro::Task<> deleteRemoteRecord(TaskTarget<HistoryStore> self,
        QuilloAccountSession session, QUuid revision, QString remoteID, QUuid id);
    // How a sync ends: with the failure to show beside the local view, or none (done, stopped,
    // or its session gone).
    struct SyncEnd
    {
        std::optional<CloudHistoryClientError> failure;
    };
    // How a sync ends after awaiting a client call made for `session`; none while it goes on.
    template<typename T>
    static std::optional<SyncEnd> syncEndAfter(const TaskTarget<HistoryStore> &self,
        const CloudHistoryResult<T> &reply, const QuilloAccountSession &session,
        const QUuid &revision);
    // Uploads what is queued and shows the server's listing with what is still queued; the
    // failure to show when it fails.
    static QCoro::Task<std::optional<CloudHistoryClientError>> syncRecords(
        TaskTarget<HistoryStore> self, QuilloAccountSession session, QUuid revision);
    // The listing's records with the queued uploads it does not hold yet; a record the server
    // left unchanged keeps the object it is shown with.
    QList<Record> mergedRecords(
        const QList<CloudHistoryRecord> &items, const QList<PendingHistoryUpload> &queued) const;
    // Lists the account's queued uploads, then merges them with the server's `items`.
    static QCoro::Task<std::optional<QList<Record>>> mergeWithQueued(TaskTarget<HistoryStore> self,
        QList<CloudHistoryRecord> items, QuilloAccountSession session);
    // Shows `records` newest first, the sync's error cleared.
    void showMergedRecords(QList<Record> records);
    void showLocalRecords(const QList<PendingHistoryUpload> &queued);
    static QList<Record> pendingRecords(const QList<PendingHistoryUpload> &queued);
    void publishSorted(QList<Record> records);
    void applyRetention(HistoryRetention retention, const QuilloAccountSession &session);
    // The upload of `record` but what is read on the outbox's worker: the installation's
    // identifier, the computer's name and the system's version.
    CloudHistoryUpload makeUpload(const CloudHistoryRecordDraft &record, const QDateTime &now) const;
    HistorySaveResult failSave(const CloudHistoryRecordDraft &record, const QString &description);
    void showError(const std::optional<QString> &message);
    void setRecords(QList<Record> records);
    void setRefreshing(bool refreshing);
    void setUpdatingRetention(bool updating);
    void setLoadedRetention(bool loaded);
    void setLoadedRecords(bool loaded);
    void setPlayingRecordID(const std::optional<QUuid> &id);
    void setLoadingRecordID(const std::optional<QUuid> &id);
    // Plays a downloaded recording of the entry `id`; a player that cannot be made or that
    // fails shows the request's error.
    void play(const QUuid &id, QByteArray audio);
    void setRetention(HistoryRetention retention);
    // Keeps a task that runs on its own (delete, clear, retention, retry, playback): no session
    // change or sync stops it, but it ends with the store.
    void keep(TaskHandle task);

    Collaborators collaborators;
    SaveStep saveContext;
    // Only for a local history.
    std::unique_ptr<TranscriptionRecordDatabase> database;
    std::optional<QString> m_storePath;
    std::optional<QString> initializationError;
    bool m_isCloudBacked = false;
    QString appVersion;

    QList<Record> m_records;
    std::optional<QString> m_errorMessage;
    HistoryRetention m_retention = HistoryRetention::thirtyDays;
    bool m_isRefreshing = false;
    bool m_isUpdatingRetention = false;
    bool m_hasLoadedRetention = false;
    bool m_hasLoadedRecords = false;
    std::optional<QUuid> m_playingRecordID;
    std::optional<QUuid> m_loadingRecordID;

    QSet<QUuid> attemptedSessionIDs;
    std::optional<QuilloAccountSession> m_currentSession;
    TaskHandle syncTask;
    std::vector<TaskHandle> ownTasks;
    // The download of the recording to play; a new one, or stopping, cancels it.
    TaskHandle playbackTask;
    QUuid sessionRevision = QUuid::createUuid();
    QUuid syncGeneration = QUuid::createUuid();
    std::unique_ptr<AudioStreamPlayer> player;
};

} // namespace Quillo
