#pragma once

#include "History/CloudHistoryClientError.h"
#include "History/CloudHistoryWireTypes.h"
#include "History/HistoryRetention.h"
#include "Support/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <stop_token>

namespace Quillo {

template<typename T>
using CloudHistoryResult = Result<T, Failure<CloudHistoryClientError>>;
// The result of a request whose reply carries nothing the caller uses.
struct CloudHistoryDone
{
    bool operator==(const CloudHistoryDone &) const = default;
};

// The history routes of the backend, one request each (several for the listing). Every call
// takes the account's session token last, sends it unchanged and keeps nothing; a stopped
// token ends the call with a Cancellation. Nothing is retried.
class CloudHistoryServing
{
public:
    virtual ~CloudHistoryServing() = default;

    virtual QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> fetchPreferences(
        QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> updatePreferences(
        HistoryRetention retention, QString sessionToken, std::stop_token stop)
        = 0;
    // Every page, in the server's order.
    virtual QCoro::Task<CloudHistoryResult<QList<CloudHistoryRecord>>> fetchRecords(
        QString sessionToken, std::stop_token stop)
        = 0;
    // `audio`: the recording's bytes, none to upload the record without it.
    virtual QCoro::Task<CloudHistoryResult<CloudHistoryRecord>> uploadRecord(
        CloudHistoryUpload upload, std::optional<QByteArray> audio, QString sessionToken,
        std::stop_token stop)
        = 0;
    virtual QCoro::Task<CloudHistoryResult<CloudHistoryDone>> deleteRecord(
        QString recordID, QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<CloudHistoryResult<CloudHistoryDone>> deleteAllRecords(
        QString sessionToken, std::stop_token stop)
        = 0;
    virtual QCoro::Task<CloudHistoryResult<CloudHistoryDone>> retryRecord(
        QString recordID, QString sessionToken, std::stop_token stop)
        = 0;
    // The address of a record's stored audio, carrying a file token: never logged.
    virtual QCoro::Task<CloudHistoryResult<QUrl>> audioURL(
        QString recordID, QString audioFilename, QString sessionToken, std::stop_token stop)
        = 0;
    // The stored audio at an address from audioURL, read whole over the backend's own
    // connections and TLS settings: `invalidResponse` as soon as it is known to be longer than
    // `maximumSize` bytes, a failure when the reply stands still for a request's time-out.
    virtual QCoro::Task<CloudHistoryResult<QByteArray>> fetchAudio(
        QUrl address, qint64 maximumSize, std::stop_token stop)
        = 0;
};

} // namespace Quillo
