/*
 * Runs the history client against a development backend that records every request it receives.
 * The fixture signs a tester in, and that token goes with the calls made through the client. Some
 * tests let the backend's own history answer, others script a fixed reply for a method and route,
 * and the static helpers for bodies, routes, addresses and timeouts are checked without sending
 * anything. Client calls return tasks, which runTask drives to a result and failure() reduces to a
 * comparable error.
 */
#include "History/PocketBaseHistoryClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/RunTask.h"
#include "History/CloudHistoryCoding.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using E = CloudHistoryClientError;

// Returns nullopt for a cancellation as well as for a success, so a test that must tell these
// apart has to look at the result itself. The success check comes first because error() is only
// meaningful on a failed result.
template<typename T>
std::optional<E> failure(const CloudHistoryResult<T> &result)
{
    if (result || isCancellation(result.error()))
        return std::nullopt;
    return std::get<E>(result.error());
}

// Each call makes a new clientRecordID, so two calls give two distinct records even with equal
// times. Sending one payload twice repeats the ID, which the conflict check relies on.
CloudHistoryUpload upload(const QDateTime &occurredAt, CloudHistoryStatus status)
{
    CloudHistoryUpload payload;
    payload.clientRecordID = QUuid::createUuid();
    payload.occurredAt = occurredAt;
    payload.text = u"Hello"_s;
    payload.operation = u"cleanup"_s;
    payload.status = status;
    payload.platform = u"macos"_s;
    return payload;
}

// Members are initialised in declaration order: the backend must stay first because the history,
// the token and the client are all obtained from it.
class PocketBaseHistoryClientTest : public testing::Test
{
protected:
    DevelopmentBackend backend;
    DevelopmentHistory &history = *DevelopmentHistory::of(backend);
    const QString token
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    PocketBaseHistoryClient client {backend.baseURL(), backend.sessionConfiguration()};
    // A fixed UTC time keeps the comparisons independent of the machine's clock and time zone.
    const QDateTime start = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
};

TEST_F(PocketBaseHistoryClientTest, UploadsListsRetriesAndDeletes)
{
    // Four records at two per page fill exactly two pages, so a complete listing has to ask for a
    // second one.
    history.pageSize = 2;
    for (int index = 0; index < 4; ++index) {
        std::optional<QByteArray> audio;
        // Only the last and newest upload has audio and a failed status. The listing puts it at
        // index 0, where the audio and retry steps pick it up.
        if (index == 3)
            audio = QByteArray("m4a bytes");
        const auto uploaded = runTask(client.uploadRecord(
            upload(start.addSecs(index),
                index == 3 ? CloudHistoryStatus::failed : CloudHistoryStatus::completed),
            audio, token, {}));
        ASSERT_TRUE(uploaded);
    }
    // Forgets the four uploads so that the request count below covers the listing alone.
    backend.clearRequests();
    const auto listed = runTask(client.fetchRecords(token, {}));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 4);
    // Newest first: the record at start + 3 s leads although it was uploaded last.
    EXPECT_EQ(listed.value()[0].occurredAt, start.addSecs(3));
    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests()[1].query.queryItemValue(u"page"_s), u"2"_s);

    const CloudHistoryRecord withAudio = listed.value()[0];
    ASSERT_FALSE(withAudio.audioFilename.isEmpty());
    const auto address = runTask(client.audioURL(withAudio.id, withAudio.audioFilename, token, {}));
    ASSERT_TRUE(address);
    // The recording comes over the client's own connection, which trusts the backend's CA; the
    // file token is its only credential.
    const auto audio = runTask(client.fetchAudio(address.value(), 9, {}));
    // "m4a bytes" is 9 bytes long, so a limit of 9 just admits it and the limit of 8 below is one
    // short.
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio.value(), "m4a bytes");
    // Longer than the caller allows: no recording.
    EXPECT_EQ(failure(runTask(client.fetchAudio(address.value(), 8, {}))), E::invalidResponse);
    EXPECT_TRUE(backend.requests().last().header("Authorization").isEmpty());
    // Replaces the whole query, and with it the real file token, while the path stays valid.
    QUrl forged = address.value();
    forged.setQuery(u"token=forged"_s);
    EXPECT_EQ(failure(runTask(client.fetchAudio(forged, 9, {}))), E::unauthorized);
    // The reverse case: the token is kept and only the file name is wrong, which gives a server
    // error and not an authorization error.
    QUrl missing = address.value();
    missing.setPath(missing.path().replace(withAudio.audioFilename, u"other.m4a"_s));
    EXPECT_EQ(failure(runTask(client.fetchAudio(missing, 9, {}))), E::server);

    EXPECT_TRUE(runTask(client.retryRecord(withAudio.id, token, {})));
    EXPECT_EQ(
        runTask(client.fetchRecords(token, {})).value()[0].status, CloudHistoryStatus::processing);
    EXPECT_TRUE(runTask(client.deleteRecord(withAudio.id, token, {})));
    // Deleting the same record again is reported as an error, so callers can't treat a repeated
    // deletion as a success.
    EXPECT_EQ(failure(runTask(client.deleteRecord(withAudio.id, token, {}))), E::server);
    EXPECT_TRUE(runTask(client.deleteAllRecords(token, {})));
    EXPECT_TRUE(runTask(client.fetchRecords(token, {})).value().isEmpty());
}

// The boundary is passed in, so the body can be compared byte for byte. The metadata part is
// present in both forms; the audio part is added only when there is audio.
TEST_F(PocketBaseHistoryClientTest, TheUploadIsOneOrTwoParts)
{
    const CloudHistoryUpload payload = upload(start, CloudHistoryStatus::completed);
    const QByteArray bare = PocketBaseHistoryClient::multipartBody("B", payload, std::nullopt);
    EXPECT_EQ(bare,
        "--B\r\nContent-Disposition: form-data; name=\"metadata\"\r\nContent-Type: "
        "application/json\r\n\r\n"
            + Json::serialize(CloudHistoryCoding::encode(payload)) + "\r\n--B--\r\n");
    const QByteArray withAudio = PocketBaseHistoryClient::multipartBody("B", payload, "AUDIO");
    EXPECT_TRUE(withAudio.endsWith(
        "--B\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"recording.m4a\"\r\n"
        "Content-Type: audio/mp4\r\n\r\nAUDIO\r\n--B--\r\n"));

    ASSERT_TRUE(runTask(client.uploadRecord(payload, std::nullopt, token, {})));
    EXPECT_TRUE(backend.requests()
                    .last()
                    .header("Content-Type")
                    .startsWith("multipart/form-data; boundary=Quillo-"));
    // "multipart/form-data; boundary=" has 30 characters. The other 43 are "Quillo-" with 7 and 36
    // more that follow it.
    EXPECT_EQ(backend.requests().last().header("Content-Type").size(), 30 + 43);
    EXPECT_EQ(failure(runTask(client.uploadRecord(payload, std::nullopt, token, {}))), E::conflict);
}

TEST_F(PocketBaseHistoryClientTest, MapsStatusesAndBodies)
{
    const QString route = u"api/quillo/v1/history/preferences"_s;
    // The body is "{}" in each case, so the status alone decides. A 302 counts as a server error,
    // just like 404, 429 and 500.
    const struct
    {
        int status;
        std::optional<E> expected;
    } statuses[] = {{401, E::unauthorized}, {403, E::unauthorized}, {409, E::conflict},
        {404, E::server}, {429, E::server}, {500, E::server}, {302, E::server}};
    for (const auto &[status, expected] : statuses) {
        backend.script("GET", route, BackendReply {status, "{}", {}});
        EXPECT_EQ(failure(runTask(client.fetchPreferences(token, {}))), expected) << status;
    }

    // An empty 2xx body is a reply only for the two deletions.
    for (const QByteArray method : {"GET", "PUT", "DELETE", "POST"}) {
        // Each route is scripted for all four methods, so a call gets the empty reply whichever
        // method it uses. Both 200 and 204 occur, which shows that neither status makes up for a
        // missing body.
        backend.script(method, route, BackendReply {200, {}, {}});
        backend.script(method, u"api/quillo/v1/history/records"_s, BackendReply {204, {}, {}});
        backend.script(method, u"api/quillo/v1/history/records/*"_s, BackendReply {200, {}, {}});
        backend.script(method, u"api/files/token"_s, BackendReply {200, {}, {}});
    }
    EXPECT_EQ(failure(runTask(client.fetchPreferences(token, {}))), E::invalidResponse);
    EXPECT_EQ(failure(runTask(client.updatePreferences(HistoryRetention::sevenDays, token, {}))),
        E::invalidResponse);
    EXPECT_EQ(failure(runTask(client.fetchRecords(token, {}))), E::invalidResponse);
    EXPECT_EQ(failure(runTask(client.uploadRecord(
                  upload(start, CloudHistoryStatus::completed), std::nullopt, token, {}))),
        E::invalidResponse);
    EXPECT_EQ(failure(runTask(client.retryRecord(u"r1"_s, token, {}))), E::invalidResponse);
    EXPECT_EQ(
        failure(runTask(client.audioURL(u"r1"_s, u"a.m4a"_s, token, {}))), E::invalidResponse);
    EXPECT_TRUE(runTask(client.deleteRecord(u"r1"_s, token, {})));
    EXPECT_TRUE(runTask(client.deleteAllRecords(token, {})));

    // A body that parses is not enough for a retry: this one is refused with "queued" as its
    // status.
    backend.script("POST", u"api/quillo/v1/history/records/*"_s,
        BackendReply::json(200, {{"status", "queued"}}));
    EXPECT_EQ(failure(runTask(client.retryRecord(u"r1"_s, token, {}))), E::invalidResponse);
}

TEST_F(PocketBaseHistoryClientTest, RefusedIdsSendNothing)
{
    backend.clearRequests();
    // In a path, an empty ID or "." would resolve to the records collection itself and ".." to its
    // parent, so a single deletion could hit the wrong route. These IDs are refused before a
    // request is made.
    for (const QString &id : {u""_s, u"."_s, u".."_s}) {
        EXPECT_EQ(failure(runTask(client.deleteRecord(id, token, {}))), E::invalidResponse);
        EXPECT_EQ(failure(runTask(client.retryRecord(id, token, {}))), E::invalidResponse);
    }
    EXPECT_TRUE(backend.requests().isEmpty());
    // An ID that merely contains dots is accepted, but its slash becomes %2F so that it stays one
    // path segment.
    EXPECT_EQ(PocketBaseHistoryClient::recordRoute(u"../x"_s, u"/retry"),
        u"api/quillo/v1/history/records/..%2Fx/retry"_s);
    const auto escaped = PocketBaseHistoryClient::routeURL(
        u"https://host/svc/"_s, *PocketBaseHistoryClient::recordRoute(u"../x"_s));
    ASSERT_TRUE(escaped);
    // The escape must survive the step to a URL: decoding it would let "../" climb, and escaping
    // it again would give %252F.
    EXPECT_EQ(escaped->toEncoded(), "https://host/svc/api/quillo/v1/history/records/..%2Fx");
}

TEST_F(PocketBaseHistoryClientTest, ResolvesRoutesAgainstTheBase)
{
    const QString route = u"api/quillo/v1/history/preferences"_s;
    EXPECT_EQ(PocketBaseHistoryClient::routeURL(u"https://host/svc/"_s, route)->path(),
        u"/svc/api/quillo/v1/history/preferences"_s);
    // Without the final slash, normal URL resolution replaces the last segment, so "svc" is lost.
    // The audio address below keeps "svc" for the same base.
    EXPECT_EQ(PocketBaseHistoryClient::routeURL(u"https://host/svc"_s, route)->path(),
        u"/api/quillo/v1/history/preferences"_s);
    const auto audio = PocketBaseHistoryClient::audioFileURL(
        u"https://host/svc"_s, u"rec 1"_s, u"a/b.m4a"_s, u"t&k"_s);
    ASSERT_TRUE(audio);
    // Each piece is escaped by itself. The "&" becomes %26, otherwise the token would end at "t"
    // and "k" would be read as another parameter.
    EXPECT_EQ(audio->toEncoded(),
        "https://host/svc/api/files/quillo_transcriptions/rec%201/a%2Fb.m4a?token=t%26k");
    EXPECT_FALSE(
        PocketBaseHistoryClient::audioFileURL(u"https://host/"_s, u".."_s, u"a"_s, u"t"_s));
}

TEST_F(PocketBaseHistoryClientTest, LongBodiesGetLongerTimeouts)
{
    // The limit is inclusive: 1000000 still gets 30 seconds, and one more gets 120.
    EXPECT_EQ(PocketBaseHistoryClient::timeout(0), std::chrono::seconds(30));
    EXPECT_EQ(PocketBaseHistoryClient::timeout(1000000), std::chrono::seconds(30));
    EXPECT_EQ(PocketBaseHistoryClient::timeout(1000001), std::chrono::seconds(120));
}

TEST_F(PocketBaseHistoryClientTest, CancellingAListingIsNotAFailure)
{
    BackendReply hanging;
    hanging.hang = true;
    backend.script("GET", u"api/quillo/v1/history/records"_s, hanging);
    std::stop_source stop;
    // Starts the listing without waiting for its result, since the scripted reply never arrives
    // and the test has to go on to request the stop.
    RunningTask running(client.fetchRecords(token, stop.get_token()));
    // Waits until the request has reached the backend, so the stop interrupts a call in flight and
    // not one that has yet to begin.
    ASSERT_TRUE(processEventsUntil([&] { return !backend.requests().isEmpty(); }));
    stop.request_stop();
    const auto result = running.wait();
    ASSERT_FALSE(result);
    EXPECT_TRUE(isCancellation(result.error()));
}

} // namespace
