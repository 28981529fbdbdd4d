#pragma once

#include "History/CloudHistoryOutbox.h"

#include <QCoroTask>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// The upload outbox for the main thread: each call runs the synchronous outbox on a worker thread
// and resumes its caller on the caller's thread. A write moves or copies a recording and waits
// for the disk twice (fsync), which must never hold up the interface.
//
// Calls run one at a time, in the order they were made, so two saves of one record reach the
// disk in that order and a listing sees every write made before it: a sync uploads only what is
// whole on disk. A call is queued when it is made, not when its task is awaited; dropping the
// task leaves the call to run.
class AsyncCloudHistoryOutbox final
{
public:
    using Error = CloudHistoryOutbox::Error;

    // How long the end of this object waits for the calls still queued, a quit's saves among
    // them; a write held up by the disk past it is left to the end of the process, which leaves
    // either its whole files or what the next listing removes.
    static constexpr std::chrono::seconds quitLimit {2};

    explicit AsyncCloudHistoryOutbox(std::shared_ptr<const CloudHistoryOutbox> files);
    AsyncCloudHistoryOutbox(const AsyncCloudHistoryOutbox &) = delete;
    AsyncCloudHistoryOutbox &operator=(const AsyncCloudHistoryOutbox &) = delete;
    ~AsyncCloudHistoryOutbox();

    const CloudHistoryOutbox &files() const { return *outbox; }

    // CloudHistoryOutbox's calls of the same names. `complete` first fills in, on the worker,
    // what the payload takes from other programs or files; when it cannot (false), nothing is
    // written and the call fails with an error that describes nothing.
    QCoro::Task<Result<PendingHistoryUpload, Error>> enqueue(CloudHistoryUpload payload,
        std::function<bool(CloudHistoryUpload &)> complete, std::optional<QString> recordingPath,
        QString environment, QString userID);
    QCoro::Task<QList<PendingHistoryUpload>> pendingUploads(QString environment, QString userID);
    QCoro::Task<bool> removeUpload(
        PendingHistoryUpload upload, QString environment, QString userID);
    QCoro::Task<QueuedRecording> recording(
        PendingHistoryUpload upload, QString environment, QString userID);
    // Queued; nothing waits for them.
    void removeUploadForRecord(QUuid recordID, QString environment, QString userID);
    void removeAll(QString environment, QString userID);
    // Deletes a recording the history does not keep, after every call queued before: a write
    // that moves or copies the same file ends first. A failure is ignored.
    void removeRecording(QString path);

    // Waits on this thread, `limit` at most, for every call queued to end; false when some are
    // left.
    bool waitForDone(std::chrono::milliseconds limit);

private:
    std::shared_ptr<const CloudHistoryOutbox> outbox;
    // One thread, so calls keep their order.
    std::unique_ptr<QThreadPool> worker;
};

} // namespace Quillo
