#pragma once

#include "History/CloudHistoryWireTypes.h"
#include "History/HistoryStorageError.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QDir;

namespace Quillo {

// A queued recording as read for its upload.
struct QueuedRecording
{
    std::optional<QByteArray> audio;
    bool unreadable = false;
};

// The uploads the server has not accepted yet, on disk: per backend environment and account a
// folder (0700) holding, for each queued record, "<id>.json" with the upload metadata and
// "<id>.m4a" with its recording (both 0600), the id in lower case. No index and no cache: every
// operation works on the folder. A quit, a crash or a failed upload loses nothing, because the
// recording is moved in first and the JSON file is written last, each file whole before it takes
// its name; what a kill leaves of an unfinished write, the next listing removes. Main thread
// only.
class CloudHistoryOutbox final
{
public:
    using Error = HistoryStorageError;

    // `rootPath`: the folder of all outboxes; "$XDG_DATA_HOME/Quillo/CloudHistory" when none.
    // The folders from "Quillo" (or the root given) down are ours, the ones above the user's.
    // `clock` dates the listings. Nothing is touched on disk.
    explicit CloudHistoryOutbox(
        std::optional<QString> rootPath = std::nullopt, Clock &clock = SystemClock::shared());

    const QString &rootPath() const { return root; }

    // The account folder, created 0700 (and set back to 0700, with every folder of ours above
    // it) on every call; a link in the place of one is refused. Refuses an
    // environment or account id that is empty, longer than 64 characters, "." or "..", or holds
    // anything but letters, marks, numbers, ".", "_" and "-".
    Result<QString, Error> directoryPath(const QString &environment, const QString &userID) const;
    // Moves the recording into the account folder (copying it when it lies on another file
    // system) and writes the metadata beside it; a second upload of the same id replaces both
    // files. On failure neither file of the id is left.
    Result<PendingHistoryUpload, Error> enqueue(const CloudHistoryUpload &payload,
        const std::optional<QString> &recordingPath, const QString &environment,
        const QString &userID) const;
    // The queued uploads in file-name order. A JSON file whose bytes do not decode is deleted
    // with its recording; one that cannot be read is skipped and kept. Recordings that no JSON
    // file names and temporary files of unfinished writes, older than the listing, are removed.
    QList<PendingHistoryUpload> pendingUploads(
        const QString &environment, const QString &userID) const;
    // False when the metadata file is still there afterwards.
    bool removeUpload(const PendingHistoryUpload &upload, const QString &environment,
        const QString &userID) const;
    // The first queued upload of that record, if any.
    void removeUploadForRecord(
        const QUuid &recordID, const QString &environment, const QString &userID) const;
    // The account folder with everything in it; other accounts stay.
    void removeAll(const QString &environment, const QString &userID) const;
    // The queued recording of `upload` as its upload sends it: no audio when the upload names
    // none or the file is gone; unreadable when the file is there but cannot be read whole.
    QueuedRecording recording(const PendingHistoryUpload &upload, const QString &environment,
        const QString &userID) const;

    // The file name stem of a record's files: its id in lower case.
    static QString stem(const QUuid &recordID);
    // The queued recording of an upload when it is named as enqueue names it; a stored name of
    // any other form never reaches the file system.
    static std::optional<QString> audioFilename(const PendingHistoryUpload &upload);
    static bool isValidPathComponent(const QString &component);

private:
    void removeLeftovers(const QDir &directory) const;

    QString userFolder;
    QString ownFolders;
    QString root;
    Clock &clock;
};

} // namespace Quillo
