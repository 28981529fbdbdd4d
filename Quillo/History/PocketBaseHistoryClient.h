#pragma once

#include "Backend/CloudRequest.h"
#include "History/CloudHistoryServing.h"
#include "History/DecodedPageMemo.h"

#include <QUuid>

#include <chrono>
#include <functional>

namespace Quillo {

// The history routes under "api/quillo/v1/history/" and the PocketBase file routes, over the
// shared send. Route paths are resolved against the base URL as relative references; a server
// record id enters a path percent-encoded as one segment, and an id that is empty, "." or ".."
// is refused before anything is sent. Keeps nothing between calls but the last listing's decoded
// pages, so that a listing decodes only the pages whose bodies changed.
class PocketBaseHistoryClient final : public CloudHistoryServing
{
public:
    static constexpr int maximumPageCount = 1000;
    static constexpr qsizetype longBodyThreshold = 1000000;

    // `makeBoundaryUUID` gives the UUID of each upload's multipart boundary.
    PocketBaseHistoryClient(QString baseURL, CloudSessionConfiguration configuration,
        std::function<QUuid()> makeBoundaryUUID = &QUuid::createUuid);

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
    QCoro::Task<CloudHistoryResult<QByteArray>> fetchAudio(
        QUrl address, qint64 maximumSize, std::stop_token stop) override;

    // A route (already percent-encoded) resolved against the base URL by RFC 3986.
    static std::optional<QUrl> routeURL(const QString &baseURL, const QString &encodedRoute);
    // "api/quillo/v1/history/records/" + the id as one encoded segment + `suffix`.
    static std::optional<QString> recordRoute(const QString &recordID, QStringView suffix = {});
    // The base URL's path + "api/files/quillo_transcriptions/<id>/<file>", token as "token".
    static std::optional<QUrl> audioFileURL(const QString &baseURL, const QString &recordID,
        const QString &audioFilename, const QString &fileToken);
    // 30 s; 120 s for a body above 1,000,000 bytes.
    static std::chrono::seconds timeout(qsizetype bodySize);
    static QByteArray multipartBody(const QByteArray &boundary, const CloudHistoryUpload &upload,
        const std::optional<QByteArray> &audio);

private:
    struct Send
    {
        std::optional<QString> route;
        QByteArray method;
        QByteArray body;
        QByteArray contentType;
    };

    // The body of a 2xx reply.
    QCoro::Task<CloudHistoryResult<QByteArray>> send(
        Send request, QString sessionToken, std::stop_token stop) const;
    QCoro::Task<CloudHistoryResult<QByteArray>> perform(
        CloudRequest request, std::stop_token stop) const;

    const QString baseURL;
    const CloudSessionConfiguration configuration;
    const std::function<QUuid()> makeBoundaryUUID;
    DecodedPageMemo pageMemo;
};

} // namespace Quillo
