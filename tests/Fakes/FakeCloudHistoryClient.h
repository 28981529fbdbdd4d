#pragma once

#include "Fakes/PendingReply.h"
#include "History/CloudHistoryServing.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <optional>

namespace Quillo {

// The history routes in memory: a server list of records that uploads add to (409 for a client
// record id it already holds), deletions remove and retries step through `retrySteps`, one step
// per listing; a stored retention. Each operation can be made to fail, and every call can be
// held until the test releases it.
class FakeCloudHistoryClient final : public CloudHistoryServing
{
public:
    QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> fetchPreferences(
        QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> updatePreferences(
        HistoryRetention retention, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<QList<CloudHistoryRecord>>> fetchRecords(
        QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<CloudHistoryRecord>> uploadRecord(CloudHistoryUpload upload,
        std::optional<QByteArray> audio, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<CloudHistoryDone>> deleteRecord(
        QString recordID, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<CloudHistoryDone>> deleteAllRecords(
        QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<CloudHistoryDone>> retryRecord(
        QString recordID, QString sessionToken, std::stop_token stop) override;
    QCoro::Task<CloudHistoryResult<QUrl>> audioURL(QString recordID, QString audioFilename,
        QString sessionToken, std::stop_token stop) override;
    // The address's text as the recording's bytes.
    QCoro::Task<CloudHistoryResult<QByteArray>> fetchAudio(
        QUrl address, qint64 maximumSize, std::stop_token stop) override;

    // Calls by operation name ("fetchPreferences", ...), in order.
    QStringList calls;
    qint64 retentionDays = 30;
    // What a retention change stores; the requested value when none.
    std::optional<qint64> answeredRetentionDays;
    QList<CloudHistoryRecord> server;
    QList<CloudHistoryUpload> uploads;
    QList<std::optional<QByteArray>> uploadedAudio;
    // The size limit of each recording's download, in order.
    QList<qint64> audioSizeLimits;
    // Failures by operation name; each fails every call of its operation.
    QMap<QString, CloudHistoryClientError> failures;
    // Statuses a retried record takes at the following listings, one each; it keeps the last.
    QList<CloudHistoryStatus> retrySteps;
    // While true, every call waits for release() (or its stop) before it answers.
    bool holding = false;
    // Answers every call that waits and lets later ones answer at once.
    void release()
    {
        holding = false;
        for (PendingReply<bool> &call : held)
            call.resolve(true);
        held.clear();
    }

private:
    // Records the call; the failure to answer with, if any. The name is a plain pointer: a
    // temporary argument of a co_awaited call is not safe with GCC 12.
    QCoro::Task<std::optional<Failure<CloudHistoryClientError>>> begin(
        const char *name, std::stop_token stop);

    QString retriedID;
    QList<PendingReply<bool>> held;
    // Where the answers are posted from.
    QObject answers;
};

} // namespace Quillo
