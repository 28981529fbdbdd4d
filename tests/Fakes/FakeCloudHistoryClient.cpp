/*
 * Answers the cloud history calls from an in-memory record list. Every call runs through begin(),
 * which logs its name, lets a turn of the event loop pass, waits while the test holds the calls,
 * and then yields a cancellation, the configured failure or nothing. With nothing to report, the
 * operation goes on to the shared lists and settings, so uploads, deletions and retries show in
 * later listings. Apart from deleteAllRecords(), an operation touches the server list only after
 * begin() has let it through.
 */
#include "Fakes/FakeCloudHistoryClient.h"

#include <QMetaObject>

#include <algorithm>
#include <coroutine>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Resumes the call from a posted event, so that processPendingEvents() delivers every answer
// without waiting on timers. A call still waiting when the fake goes is never resumed.
class LaterTurn
{
public:
    explicit LaterTurn(QObject &context) : context(context) { }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine)
    {
        // Queued even when caller and context share a thread: a direct call would resume the
        // coroutine inside await_suspend(), before the caller had its task back.
        QMetaObject::invokeMethod(
            &context, [coroutine] { coroutine.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }

private:
    QObject &context;
};

} // namespace

QCoro::Task<std::optional<Failure<CloudHistoryClientError>>> FakeCloudHistoryClient::begin(
    const char *name, std::stop_token stop)
{
    const QString operation = QString::fromLatin1(name);
    // Logged before the first suspension, so a call that is later held, stopped or failed still
    // counts.
    calls.append(operation);
    // Like the network, every answer comes on a later turn of the event loop.
    co_await LaterTurn(answers);
    // Checked after the posted turn, so a hold set just after the call was made still catches it.
    if (holding) {
        PendingReply<bool> release;
        // release() resolves this copy while the coroutine waits on the local one.
        held.append(release);
        const auto released = co_await release.wait(stop);
        if (!released)
            co_return Cancellation {};
    }
    // Catches a stop that came during the posted turn, without any hold. A stop wins over a
    // configured failure.
    if (stop.stop_requested())
        co_return Cancellation {};
    // Looked up this late, a failure set or removed while the call is held still decides its
    // answer.
    if (failures.contains(operation))
        co_return failures.value(operation);
    co_return std::nullopt;
}

QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> FakeCloudHistoryClient::fetchPreferences(
    QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("fetchPreferences", stop))
        co_return *failure;
    co_return CloudHistoryPreferences {retentionDays, 30};
}

QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> FakeCloudHistoryClient::updatePreferences(
    HistoryRetention retention, QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("updatePreferences", stop))
        co_return *failure;
    // The answer is stored too: with answeredRetentionDays at 7, a request for another length
    // stores 7, and fetchPreferences() reports 7 from then on.
    retentionDays = answeredRetentionDays.value_or(days(retention));
    co_return CloudHistoryPreferences {retentionDays, 30};
}

QCoro::Task<CloudHistoryResult<QList<CloudHistoryRecord>>> FakeCloudHistoryClient::fetchRecords(
    QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("fetchRecords", stop))
        co_return *failure;
    // With two retrySteps, the first listing after retryRecord() shows the first status and the
    // second listing the last one, which also ends the retry. A failed or stopped listing uses up
    // no step.
    for (CloudHistoryRecord &record : server) {
        if (record.id == retriedID && !retrySteps.isEmpty())
            record.status = retrySteps.takeFirst();
    }
    // A retry ends with its last step: the record then keeps its status like any other.
    if (retrySteps.isEmpty())
        retriedID.clear();
    // A copy: GCC 12 moves a member named in co_return.
    const QList<CloudHistoryRecord> listed = server;
    co_return listed;
}

QCoro::Task<CloudHistoryResult<CloudHistoryRecord>> FakeCloudHistoryClient::uploadRecord(
    CloudHistoryUpload upload, std::optional<QByteArray> audio, QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("uploadRecord", stop))
        co_return *failure;
    const QUuid clientRecordID = upload.clientRecordID;
    // Refused before anything is logged, so a duplicate leaves uploads and uploadedAudio
    // unchanged.
    if (std::any_of(
            server.begin(), server.end(), [&clientRecordID](const CloudHistoryRecord &record) {
                return record.clientRecordID == clientRecordID;
            }))
        co_return CloudHistoryClientError::conflict;
    // Both lists grow together, with an empty entry for an upload without audio, so one index fits
    // both.
    uploads.append(upload);
    uploadedAudio.append(audio);
    CloudHistoryRecord record;
    // Numbered after the append, so the first upload becomes "server-1". Deleting records does not
    // shrink uploads, so their numbers are not handed out again.
    record.id = u"server-"_s + QString::number(uploads.size());
    record.clientRecordID = upload.clientRecordID;
    record.occurredAt = upload.occurredAt;
    record.text = upload.text;
    record.operation = upload.operation;
    record.processingOutcome = upload.processingOutcome;
    record.status = upload.status;
    record.deviceName = upload.deviceName;
    if (audio)
        record.audioFilename = record.id + u".m4a"_s;
    server.prepend(record);
    co_return record;
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> FakeCloudHistoryClient::deleteRecord(
    QString recordID, QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("deleteRecord", stop))
        co_return *failure;
    // A local, not the parameter: GCC 12 gives a lambda in a coroutine the caller's argument.
    const QString id = recordID;
    // An id the list does not hold removes nothing and still answers with success.
    server.removeIf([&id](const CloudHistoryRecord &record) { return record.id == id; });
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> FakeCloudHistoryClient::deleteAllRecords(
    QString, std::stop_token stop)
{
    // The server acts when the request arrives, whenever its answer comes.
    if (!failures.contains(u"deleteAllRecords"_s))
        server.clear();
    // A stop, or a failure set while the call is held, changes the answer but does not bring the
    // records back.
    if (const auto failure = co_await begin("deleteAllRecords", stop))
        co_return *failure;
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> FakeCloudHistoryClient::retryRecord(
    QString recordID, QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("retryRecord", stop))
        co_return *failure;
    // One id is remembered, so a second retry takes over the steps still left.
    retriedID = recordID;
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<QUrl>> FakeCloudHistoryClient::audioURL(
    QString recordID, QString audioFilename, QString, std::stop_token stop)
{
    if (const auto failure = co_await begin("audioURL", stop))
        co_return *failure;
    co_return QUrl(u"https://files.example/"_s + recordID + u'/' + audioFilename + u"?token=t"_s);
}

QCoro::Task<CloudHistoryResult<QByteArray>> FakeCloudHistoryClient::fetchAudio(
    QUrl address, qint64 maximumSize, std::stop_token stop)
{
    // Logged ahead of begin(), so refused and stopped downloads appear here as well.
    audioSizeLimits.append(maximumSize);
    if (const auto failure = co_await begin("fetchAudio", stop))
        co_return *failure;
    co_return address.toEncoded();
}

} // namespace Quillo
