/*
 * Wraps each outbox call in a closure that owns its arguments and a shared reference to the
 * synchronous outbox, and queues it on a pool of one thread. Calls with a result go through
 * runOnWorker, which gives the caller a task to await; removals without a result go straight to
 * the pool. Since the closures never refer to this object, they can still finish after its
 * destructor has given up waiting.
 */
#include "History/AsyncCloudHistoryOutbox.h"

#include "Support/WorkerTask.h"

#include <QFile>

#include <utility>

namespace Quillo {

AsyncCloudHistoryOutbox::AsyncCloudHistoryOutbox(std::shared_ptr<const CloudHistoryOutbox> files)
    : outbox(std::move(files))
    , worker(std::make_unique<QThreadPool>())
{
    worker->setMaxThreadCount(1);
    // The outbox is written at each dictation's save and read at each sync: its thread ends as
    // soon as the calls queued are done, and a waiting program keeps none.
    worker->setExpiryTimeout(0);
}

// After a time-out the pool object is leaked on purpose: its thread may still be running a call
// and needs the pool to exist.
AsyncCloudHistoryOutbox::~AsyncCloudHistoryOutbox()
{
    // The pool's own end would wait for its calls however long the disk takes.
    if (!waitForDone(quitLimit))
        (void)worker.release();
}

QCoro::Task<Result<PendingHistoryUpload, AsyncCloudHistoryOutbox::Error>>
AsyncCloudHistoryOutbox::enqueue(CloudHistoryUpload payload,
    std::function<bool(CloudHistoryUpload &)> complete, std::optional<QString> recordingPath,
    QString environment, QString userID)
{
    return runOnWorker<Result<PendingHistoryUpload, Error>>(*worker,
        [outbox = outbox, payload = std::move(payload), complete = std::move(complete),
            recordingPath = std::move(recordingPath), environment = std::move(environment),
            userID = std::move(userID)]() mutable -> Result<PendingHistoryUpload, Error> {
            // Edits the closure's own payload, which is why the lambda is mutable. It runs on the
            // worker thread, so `complete` must not touch state that belongs to the main thread.
            // An empty function skips the step.
            if (complete && !complete(payload))
                return Error();
            return outbox->enqueue(payload, recordingPath, environment, userID);
        });
}

QCoro::Task<QList<PendingHistoryUpload>> AsyncCloudHistoryOutbox::pendingUploads(
    QString environment, QString userID)
{
    return runOnWorker<QList<PendingHistoryUpload>>(*worker,
        [outbox = outbox, environment = std::move(environment), userID = std::move(userID)] {
            return outbox->pendingUploads(environment, userID);
        });
}

QCoro::Task<bool> AsyncCloudHistoryOutbox::removeUpload(
    PendingHistoryUpload upload, QString environment, QString userID)
{
    return runOnWorker<bool>(*worker,
        [outbox = outbox, upload = std::move(upload), environment = std::move(environment),
            userID = std::move(userID)] {
            return outbox->removeUpload(upload, environment, userID);
        });
}

QCoro::Task<QueuedRecording> AsyncCloudHistoryOutbox::recording(
    PendingHistoryUpload upload, QString environment, QString userID)
{
    return runOnWorker<QueuedRecording>(*worker,
        [outbox = outbox, upload = std::move(upload), environment = std::move(environment),
            userID = std::move(userID)] {
            return outbox->recording(upload, environment, userID);
        });
}

void AsyncCloudHistoryOutbox::removeUploadForRecord(
    QUuid recordID, QString environment, QString userID)
{
    // Shares the queue with the awaited calls, so an enqueue made earlier for the same record has
    // ended before this removal looks for it.
    worker->start([outbox = outbox, recordID, environment = std::move(environment),
                      userID = std::move(userID)] {
        outbox->removeUploadForRecord(recordID, environment, userID);
    });
}

void AsyncCloudHistoryOutbox::removeAll(QString environment, QString userID)
{
    // An upload enqueued after this call is not affected, as it runs behind it.
    worker->start(
        [outbox = outbox, environment = std::move(environment), userID = std::move(userID)] {
            outbox->removeAll(environment, userID);
        });
}

void AsyncCloudHistoryOutbox::removeRecording(QString path)
{
    worker->start([path = std::move(path)] { QFile::remove(path); });
}

bool AsyncCloudHistoryOutbox::waitForDone(std::chrono::milliseconds limit)
{
    // The pool takes an int of milliseconds, so quitLimit arrives as 2000. A limit of -1 would
    // wait without end.
    return worker->waitForDone(int(limit.count()));
}

} // namespace Quillo
