/*
 * Turns history operations into HTTP requests to the backend, and their replies into decoded
 * values or a CloudHistoryClientError. An operation describes its request as a Send. The send step
 * resolves the route against the base URL and adds the session token, and perform runs the request
 * and sorts its outcome into body, cancellation or error. Playing a recording takes two calls in
 * order: audioURL trades the session token for an address holding a file token, and fetchAudio
 * downloads that address through perform alone. Only the listing of records keeps state between
 * calls, in pageMemo.
 */
#include "History/PocketBaseHistoryClient.h"

#include "History/CloudHistoryCoding.h"
#include "Support/Json.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Routes have no leading slash, so they resolve below the base URL's path: a base path of "/pb/"
// gives "/pb/api/quillo/...". A leading slash would drop "/pb/", and so does a base path without
// its final slash.
const QString preferencesRoute = u"api/quillo/v1/history/preferences"_s;
const QString recordsRoute = u"api/quillo/v1/history/records"_s;
const QByteArray jsonType = "application/json";

// An id that names no single segment: empty, or one that would move along the path.
bool isPathSegment(const QString &text)
{
    // Percent-encoding leaves dots as they are, so "." and ".." must be refused here. A slash
    // inside an id needs no check, because the callers encode it to "%2F".
    return !text.isEmpty() && text != u"."_s && text != u".."_s;
}

CloudHistoryClientError statusError(int status)
{
    // Everything but 401, 403 and 409 ends as a server error, a 404 for a record that is already
    // gone included.
    if (status == 401 || status == 403)
        return CloudHistoryClientError::unauthorized;
    if (status == 409)
        return CloudHistoryClientError::conflict;
    return CloudHistoryClientError::server;
}

template<typename T>
CloudHistoryResult<T> decoded(std::optional<T> value)
{
    if (!value)
        return CloudHistoryClientError::invalidResponse;
    return std::move(*value);
}

} // namespace

PocketBaseHistoryClient::PocketBaseHistoryClient(QString baseURL,
    CloudSessionConfiguration configuration, std::function<QUuid()> makeBoundaryUUID)
    : baseURL(std::move(baseURL))
    , configuration(std::move(configuration))
    , makeBoundaryUUID(std::move(makeBoundaryUUID))
{ }

std::optional<QUrl> PocketBaseHistoryClient::routeURL(
    const QString &baseURL, const QString &encodedRoute)
{
    // Strict parsing refuses a badly encoded route instead of repairing it. A base without a
    // scheme resolves to a relative URL, which is refused as well.
    const QUrl base(baseURL);
    const QUrl relative = QUrl::fromEncoded(encodedRoute.toUtf8(), QUrl::StrictMode);
    if (!base.isValid() || !relative.isValid())
        return std::nullopt;
    const QUrl resolved = base.resolved(relative);
    if (!resolved.isValid() || resolved.isRelative())
        return std::nullopt;
    return resolved;
}

std::optional<QString> PocketBaseHistoryClient::recordRoute(
    const QString &recordID, QStringView suffix)
{
    if (!isPathSegment(recordID))
        return std::nullopt;
    // Only the id is encoded; the suffix is appended as it stands and must already be valid in a
    // URL. The id "a/b" with "/retry" ends the route in "records/a%2Fb/retry".
    return recordsRoute + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(recordID))
        + suffix.toString();
}

std::optional<QUrl> PocketBaseHistoryClient::audioFileURL(const QString &baseURL,
    const QString &recordID, const QString &audioFilename, const QString &fileToken)
{
    if (!isPathSegment(recordID) || !isPathSegment(audioFilename))
        return std::nullopt;
    QUrl url(baseURL);
    // The path is extended segment by segment rather than resolved, so a base path of "/pb" is
    // kept with or without a final slash.
    QString path = url.path(QUrl::FullyEncoded);
    for (const QString &component :
        {u"api"_s, u"files"_s, u"quillo_transcriptions"_s, recordID, audioFilename}) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += QString::fromLatin1(QUrl::toPercentEncoding(component));
    }
    // The segments and the token are already encoded. Tolerant mode keeps their percent sequences,
    // where decoded mode would turn "%2F" into "%252F". Encoding the token keeps an "&" or "#" in
    // it from ending the query value early.
    url.setPath(path, QUrl::TolerantMode);
    url.setQuery(
        u"token="_s + QString::fromLatin1(QUrl::toPercentEncoding(fileToken)), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

std::chrono::seconds PocketBaseHistoryClient::timeout(qsizetype bodySize)
{
    // A body of exactly longBodyThreshold bytes still gets 30 seconds; one byte more gets 120.
    return std::chrono::seconds(bodySize > longBodyThreshold ? 120 : 30);
}

QByteArray PocketBaseHistoryClient::multipartBody(const QByteArray &boundary,
    const CloudHistoryUpload &upload, const std::optional<QByteArray> &audio)
{
    // For the boundary "B", each part opens with "--B" and the body closes with "--B--". The line
    // break added after a part's content belongs to the next delimiter, which would not be
    // recognized without it. Without audio, the metadata is the only part.
    const QByteArray delimiter = "--" + boundary + "\r\n";
    QByteArray body = delimiter;
    body += "Content-Disposition: form-data; name=\"metadata\"\r\n"
            "Content-Type: application/json\r\n\r\n";
    body += Json::serialize(CloudHistoryCoding::encode(upload));
    body += "\r\n";
    if (audio) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"audio\"; filename=\"recording.m4a\"\r\n"
                "Content-Type: audio/mp4\r\n\r\n";
        body += *audio;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<CloudHistoryResult<QByteArray>> PocketBaseHistoryClient::send(
    Send request, QString sessionToken, std::stop_token stop) const
{
    std::optional<QUrl> url;
    if (request.route)
        url = routeURL(baseURL, *request.route);
    // A refused record id arrives here as a missing route, so it fails without anything being
    // sent.
    if (!url)
        co_return CloudHistoryClientError::invalidResponse;
    // Measured before the body is moved into the request below, after which its size could no
    // longer be relied on.
    const std::chrono::seconds limit = timeout(request.body.size());
    CloudRequest cloudRequest {
        .url = *url,
        .method = request.method,
        .headers = {{"Authorization", sessionToken.toUtf8()}},
        .body = std::move(request.body),
        .timeout = limit,
    };
    if (!request.contentType.isEmpty())
        cloudRequest.headers.append({"Content-Type", request.contentType});
    co_return co_await perform(std::move(cloudRequest), stop);
}

QCoro::Task<CloudHistoryResult<QByteArray>> PocketBaseHistoryClient::perform(
    CloudRequest request, std::stop_token stop) const
{
    const auto sent = co_await performCloudRequest(std::move(request), configuration, stop);
    if (!sent) {
        // Cancellation has to be ruled out first, since std::get throws when the error holds the
        // other alternative. It is passed on as its own outcome, so that callers can tell a
        // stopped task from a failure.
        if (isCancellation(sent.error()))
            co_return Cancellation {};
        // A reply longer than the request allows.
        if (std::get<QuilloCloudError>(sent.error()) == QuilloCloudError::invalidResponse)
            co_return CloudHistoryClientError::invalidResponse;
        co_return CloudHistoryClientError::network;
    }
    const CloudResponse &response = sent.value();
    if (!response.statusCode)
        co_return CloudHistoryClientError::invalidResponse;
    // Any 2xx status succeeds, even with an empty body; whether the body makes sense is left to
    // the operation that decodes it.
    if (*response.statusCode < 200 || *response.statusCode > 299)
        co_return statusError(*response.statusCode);
    co_return response.body;
}

QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> PocketBaseHistoryClient::fetchPreferences(
    QString sessionToken, std::stop_token stop)
{
    Send request {preferencesRoute, "GET", {}, {}};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    co_return decoded(CloudHistoryCoding::decodePreferences(reply.value()));
}

QCoro::Task<CloudHistoryResult<CloudHistoryPreferences>> PocketBaseHistoryClient::updatePreferences(
    HistoryRetention retention, QString sessionToken, std::stop_token stop)
{
    // The result is the preferences the server answers with, not the retention that was asked for.
    const QByteArray body = Json::serialize(CloudHistoryCoding::retentionBody(days(retention)));
    Send request {preferencesRoute, "PUT", body, jsonType};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    co_return decoded(CloudHistoryCoding::decodePreferences(reply.value()));
}

// Reads pages until one reports no more, and returns all of them or an error, never a partial
// list. The client must outlive the task, which uses pageMemo after each wait.
QCoro::Task<CloudHistoryResult<QList<CloudHistoryRecord>>> PocketBaseHistoryClient::fetchRecords(
    QString sessionToken, std::stop_token stop)
{
    QList<CloudHistoryRecord> records;
    for (int page = 1; page <= maximumPageCount; ++page) {
        const QString route = recordsRoute + u"?page="_s + QString::number(page);
        Send request {route, "GET", {}, {}};
        const auto reply = co_await send(std::move(request), sessionToken, stop);
        if (!reply)
            co_return reply.error();
        // The server counts pages from 1 and the memo from 0, so page 1 goes to index 0.
        auto decodedPage = pageMemo.decode(sessionToken, page - 1, reply.value());
        if (!decodedPage)
            co_return CloudHistoryClientError::invalidResponse;
        records.append(std::move(decodedPage->items));
        if (!decodedPage->hasMore) {
            // Reached only by a complete listing, with the number of its pages: 3 when page 3 is
            // the first without more. A listing that fails midway returns before this.
            pageMemo.keepFirst(page);
            co_return records;
        }
    }
    // Even the last page allowed announced more, so the records gathered are dropped rather than
    // passed off as the whole history.
    co_return CloudHistoryClientError::invalidResponse;
}

QCoro::Task<CloudHistoryResult<CloudHistoryRecord>> PocketBaseHistoryClient::uploadRecord(
    CloudHistoryUpload upload, std::optional<QByteArray> audio, QString sessionToken,
    std::stop_token stop)
{
    // The body and the header must carry the same boundary, and it must not occur in the audio,
    // hence a fresh UUID for each upload. Its 43 characters stay within the 70 that multipart
    // allows.
    const QByteArray boundary
        = "Quillo-" + makeBoundaryUUID().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    Send request {recordsRoute, "POST", multipartBody(boundary, upload, audio),
        "multipart/form-data; boundary=" + boundary};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    co_return decoded(CloudHistoryCoding::decodeRecord(reply.value()));
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> PocketBaseHistoryClient::deleteRecord(
    QString recordID, QString sessionToken, std::stop_token stop)
{
    // The check in recordRoute matters most here: an empty id or "." would otherwise lead to the
    // records route itself, where DELETE clears the whole history.
    Send request {recordRoute(recordID), "DELETE", {}, {}};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> PocketBaseHistoryClient::deleteAllRecords(
    QString sessionToken, std::stop_token stop)
{
    Send request {recordsRoute, "DELETE", {}, {}};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<CloudHistoryDone>> PocketBaseHistoryClient::retryRecord(
    QString recordID, QString sessionToken, std::stop_token stop)
{
    Send request {recordRoute(recordID, u"/retry"), "POST", "{}", jsonType};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    // The id of the reply is not used, but a reply without one is not the route's.
    if (!CloudHistoryCoding::decodeRetryResponse(reply.value()))
        co_return CloudHistoryClientError::invalidResponse;
    co_return CloudHistoryDone {};
}

QCoro::Task<CloudHistoryResult<QUrl>> PocketBaseHistoryClient::audioURL(
    QString recordID, QString audioFilename, QString sessionToken, std::stop_token stop)
{
    Send request {u"api/files/token"_s, "POST", "{}", jsonType};
    const auto reply = co_await send(std::move(request), sessionToken, stop);
    if (!reply)
        co_return reply.error();
    const auto fileToken = CloudHistoryCoding::decodeFileToken(reply.value());
    if (!fileToken)
        co_return CloudHistoryClientError::invalidResponse;
    // The id and file name are checked only now, after the token was fetched; a refused one
    // becomes invalidResponse.
    co_return decoded(audioFileURL(baseURL, recordID, audioFilename, *fileToken));
}

// Bypasses send, so the session token is not put in a header. The time-out is 30 seconds, as the
// request has no body, and a recording longer than maximumSize ends as invalidResponse.
QCoro::Task<CloudHistoryResult<QByteArray>> PocketBaseHistoryClient::fetchAudio(
    QUrl address, qint64 maximumSize, std::stop_token stop)
{
    // The file token in the address is the only credential the file route takes.
    CloudRequest request {.url = std::move(address),
        .method = "GET",
        .headers = {},
        .body = {},
        .timeout = timeout(0),
        .maximumReplySize = maximumSize,
        .takesLong = true};
    co_return co_await perform(std::move(request), stop);
}

} // namespace Quillo
