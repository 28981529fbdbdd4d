#include "Backend/CloudRequest.h"
#include "Backend/NetworkAccess.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/BackendHangUps.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Fakes/ThrottledHttpsServer.h"
#include "Fakes/ThrottledRelay.h"
#include "Platform/Linux/ProcSocketSendBuffers.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using SendResult = Result<CloudResponse, Failure<QuilloCloudError>>;

std::optional<QuilloCloudError> cloudError(const SendResult &result)
{
    if (result.hasValue() || isCancellation(result.error()))
        return std::nullopt;
    return std::get<QuilloCloudError>(result.error());
}

bool isCancelled(const SendResult &result)
{
    return !result.hasValue() && isCancellation(result.error());
}

class CloudRequestTest : public testing::Test
{
protected:
    CloudRequestTest() { configuration.clock = &clock; }

    CloudRequest post(QStringView route) const
    {
        CloudRequest request;
        request.url = cloudURL(backend.baseURL(), route);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = "{}";
        request.timeout = 30s;
        return request;
    }

    CloudRequest get(QStringView route) const
    {
        CloudRequest request;
        request.url = cloudURL(backend.baseURL(), route);
        request.method = "GET";
        request.timeout = 30s;
        return request;
    }

    SendResult send(const CloudRequest &request)
    {
        return runTask(performCloudRequest(request, configuration, {}));
    }

    DevelopmentBackend backend;
    ManualClock clock;
    CloudSessionConfiguration configuration = backend.sessionConfiguration();
};

TEST(CloudURLTest, AppendsTheRouteAsPathComponents)
{
    struct Case
    {
        QString base;
        QString route;
        QString expected;
    };
    const Case cases[] = {
        {u"https://api.example.com/"_s, u"api/quillo/v1/auth/exchange"_s,
            u"https://api.example.com/api/quillo/v1/auth/exchange"_s},
        {u"https://127.0.0.1:8443/"_s, u"api/collections/users/auth-refresh"_s,
            u"https://127.0.0.1:8443/api/collections/users/auth-refresh"_s},
        {u"https://api.example.com/base/"_s, u"text/process"_s,
            u"https://api.example.com/base/text/process"_s},
        {u"https://api.example.com/base"_s, u"text/process"_s,
            u"https://api.example.com/base/text/process"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(cloudURL(c.base, c.route), QUrl(c.expected));
    }
}

TEST(ValidateCloudResponseTest, MapsStatusCodesAndBoundsTheBody)
{
    using E = QuilloCloudError;
    struct Case
    {
        std::optional<int> status;
        qsizetype bodySize;
        std::optional<QuilloCloudError> expected;
    };
    const Case cases[] = {
        {200, 0, std::nullopt},
        {299, 0, std::nullopt},
        {199, 0, E::invalidResponse},
        {300, 0, E::invalidResponse},
        {302, 0, E::invalidResponse},
        {400, 0, E::invalidResponse},
        {401, 0, E::unauthorized},
        {403, 0, E::forbidden},
        {409, 0, E::duplicate},
        {429, 0, E::rateLimited},
        {499, 0, E::invalidResponse},
        {500, 0, E::unavailable},
        {503, 0, E::unavailable},
        {504, 0, E::timedOut},
        {599, 0, E::unavailable},
        {600, 0, E::invalidResponse},
        // The body bound comes first, whatever the status; a reply that is not HTTP fails.
        {200, 262144, std::nullopt},
        {200, 262145, E::invalidResponse},
        {401, 262145, E::invalidResponse},
        {std::nullopt, 0, E::invalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << "status " << c.status.value_or(-1) << ", body " << c.bodySize);
        EXPECT_EQ(validateCloudResponse({QByteArray(c.bodySize, 'x'), c.status}), c.expected);
    }
}

TEST_F(CloudRequestTest, DeliversTheRequestAndReturnsTheWholeReply)
{
    const QByteArray body = QByteArray(200000, 'a') + "end";
    backend.script("POST", u"api/quillo/v1/text/process"_s, {201, body, {}, 0ms, false});
    CloudRequest request = post(u"api/quillo/v1/text/process");
    request.headers.emplaceBack("Authorization", "raw-token");
    request.body = R"({"text":"hello"})";

    const SendResult result = send(request);

    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().statusCode, 201);
    EXPECT_EQ(result.value().body, body);
    ASSERT_EQ(backend.requests().size(), 1);
    const BackendRequest received = backend.requests().front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, u"api/quillo/v1/text/process"_s);
    EXPECT_EQ(received.header("authorization"), "raw-token");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.json(), nlohmann::json({{"text", "hello"}}));
}

// The send hands every HTTP status back as a reply; the status rules then apply. A redirect is
// not followed: its Location names a route the backend would have recorded.
TEST_F(CloudRequestTest, RepliesOfEveryStatusComeBackUnfollowedAndValidate)
{
    using E = QuilloCloudError;
    struct Case
    {
        int status;
        qsizetype bodySize;
        std::optional<QuilloCloudError> expected;
    };
    const Case cases[] = {
        {200, 2, std::nullopt},
        {302, 0, E::invalidResponse},
        {401, 0, E::unauthorized},
        {403, 0, E::forbidden},
        {409, 0, E::duplicate},
        {429, 0, E::rateLimited},
        {499, 0, E::invalidResponse},
        {500, 0, E::unavailable},
        {503, 0, E::unavailable},
        {504, 0, E::timedOut},
        {600, 0, E::invalidResponse},
        {200, 262144, std::nullopt},
        {200, 262145, E::invalidResponse},
    };
    backend.script("POST", u"elsewhere"_s, BackendReply::json(200, {{"followed", true}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << ", body " << c.bodySize);
        BackendReply reply {c.status, QByteArray(c.bodySize, '{'), {}, 0ms, false};
        reply.headers.emplaceBack("Location", backend.baseURL().toUtf8() + "elsewhere");
        reply.headers.emplaceBack("WWW-Authenticate", "Bearer");
        backend.script("POST", u"status"_s, reply);
        backend.clearRequests();

        const SendResult result = send(post(u"status"));

        ASSERT_TRUE(result.hasValue())
            << static_cast<int>(cloudError(result).value_or(E::duplicate));
        EXPECT_EQ(result.value().statusCode, c.status);
        EXPECT_EQ(result.value().body.size(), c.bodySize);
        EXPECT_EQ(validateCloudResponse(result.value()), c.expected);
        EXPECT_EQ(backend.requests().size(), 1);
    }
}

TEST_F(CloudRequestTest, TransportFailuresAreUnavailable)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 unusedPort = closed.serverPort();
    closed.close();

    BackendReply truncated {200, "{\"partial\":", {{"Content-Length", "100"}}, 0ms, false};
    backend.script("POST", u"truncated"_s, truncated);
    backend.script("POST", u"ok"_s, BackendReply::json(200, {}));

    CloudSessionConfiguration untrusting;
    untrusting.clock = &clock;

    struct Case
    {
        const char *name;
        QUrl url;
        CloudSessionConfiguration configuration;
    };
    const Case cases[] = {
        {"nothing listening", QUrl(u"https://127.0.0.1:%1/ok"_s.arg(unusedPort)), configuration},
        {"server not trusted", cloudURL(backend.baseURL(), u"ok"), untrusting},
        {"connection closed mid-reply", cloudURL(backend.baseURL(), u"truncated"), configuration},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudRequest request = post(u"ok");
        request.url = c.url;
        EXPECT_EQ(cloudError(runTask(performCloudRequest(request, c.configuration, {}))),
            QuilloCloudError::unavailable);
    }
    // The untrusted handshake never let a request through.
    EXPECT_EQ(backend.requests().size(), 1);
}

// Qt's HTTP layer would send the request again on a new connection, up to three more times; a
// connection kept alive by an earlier read changes nothing.
TEST_F(CloudRequestTest, AConnectionEndedWithoutAReplyDeliversTheRequestOnceAndIsUnavailable)
{
    backend.script("GET", u"read"_s, BackendReply::json(200, {}));
    for (const BackendHangUp &c : backendHangUps) {
        for (const bool afterARead : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (afterARead ? ", after a read" : ""));
            BackendReply reply;
            c.applyTo(reply);
            backend.script("POST", u"hang-up"_s, reply);
            if (afterARead) {
                ASSERT_TRUE(send(get(u"read")).hasValue());
            }
            backend.clearRequests();
            CloudRequest request = post(u"hang-up");
            request.body = QByteArray(100000, 'b');

            EXPECT_EQ(cloudError(send(request)), QuilloCloudError::unavailable);
            EXPECT_EQ(backend.requests().size(), 1);
        }
    }
}

// Reads of one configuration share a connection; a write opens one of its own, so it never goes
// out on a connection the server may have closed meanwhile.
TEST_F(CloudRequestTest, ReadsShareTheKeptAliveConnectionAndWritesOpenTheirOwn)
{
    backend.script("GET", u"page"_s, BackendReply::json(200, {{"items", nlohmann::json::array()}}));
    backend.script("POST", u"ok"_s, BackendReply::json(200, {}));

    for (int page = 0; page < 5; ++page)
        ASSERT_TRUE(send(get(u"page")).hasValue());
    EXPECT_EQ(backend.acceptedConnections(), 1);

    ASSERT_TRUE(send(post(u"ok")).hasValue());
    ASSERT_TRUE(send(get(u"page")).hasValue());
    EXPECT_EQ(backend.acceptedConnections(), 2);

    // Another configuration never shares the connection.
    CloudSessionConfiguration other = backend.sessionConfiguration();
    other.clock = &clock;
    ASSERT_TRUE(runTask(performCloudRequest(get(u"page"), other, {})).hasValue());
    EXPECT_EQ(backend.acceptedConnections(), 3);
}

// A write's manager, its request over, ends on a worker thread: its end waits for its connection
// thread to finish, which the thread that made the request never does.
TEST_F(CloudRequestTest, AWritesManagerEndsOffTheThreadOfItsRequest)
{
    backend.script("GET", u"page"_s, BackendReply::json(200, {}));
    const std::optional<QSslConfiguration> ssl = runTask(configuration.ssl.value({}));
    ASSERT_TRUE(ssl);
    auto manager = makeNetworkAccessManager();
    QNetworkRequest request(get(u"page").url);
    request.setSslConfiguration(*ssl);
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    ASSERT_TRUE(processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    reply.reset();

    std::atomic<const QThread *> endedOn = nullptr;
    QObject::connect(manager.get(), &QObject::destroyed,
        [&endedOn] { endedOn = QThread::currentThread(); });
    retireNetworkAccessManager(std::move(manager));
    ASSERT_TRUE(processEventsUntil([&] { return endedOn.load() != nullptr; }));
    EXPECT_NE(endedOn.load(), QThread::currentThread());
}

// Reads made together wait their turn on the kept-alive connection rather than opening one each,
// and a program's first connection, opened for a write, carries the reads after it.
TEST_F(CloudRequestTest, ReadsMadeTogetherAndAfterTheFirstWriteShareOneConnection)
{
    backend.script("POST", u"refresh"_s, BackendReply::json(200, {}));
    backend.script("GET", u"page"_s, BackendReply::json(200, {{"items", nlohmann::json::array()}}));

    ASSERT_TRUE(send(post(u"refresh")).hasValue());
    std::vector<std::unique_ptr<RunningTask<SendResult>>> reads;
    for (int read = 0; read < 4; ++read)
        reads.push_back(std::make_unique<RunningTask<SendResult>>(
            performCloudRequest(get(u"page"), configuration, {})));
    for (const auto &read : reads) {
        ASSERT_TRUE(read->wait().hasValue());
        EXPECT_EQ(read->result().value().statusCode, 200);
    }

    EXPECT_EQ(backend.requests().size(), 5);
    EXPECT_EQ(backend.acceptedConnections(), 1);
}

// A read held up by a reply that does not come goes beside it, on a connection of its own, once
// it has waited a second; cancelled while it waits, it sends nothing.
TEST_F(CloudRequestTest, AStalledReadHoldsTheNextOneASecondAtMost)
{
    const auto gate = std::make_shared<ReplyGate>();
    BackendReply stalled = BackendReply::json(200, {});
    stalled.gate = gate;
    backend.script("GET", u"stalled"_s, stalled);
    backend.script("GET", u"page"_s, BackendReply::json(200, {}));
    RunningTask<SendResult> first(performCloudRequest(get(u"stalled"), configuration, {}));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));

    std::stop_source cancelled;
    RunningTask<SendResult> dropped(
        performCloudRequest(get(u"page"), configuration, cancelled.get_token()));
    RunningTask<SendResult> next(performCloudRequest(get(u"page"), configuration, {}));
    cancelled.request_stop();
    EXPECT_TRUE(isCancelled(dropped.wait()));
    clock.advance(999ms);
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_FALSE(next.isFinished());
    EXPECT_EQ(backend.requests().size(), 1);

    clock.advance(1ms);
    ASSERT_TRUE(next.wait().hasValue());
    EXPECT_EQ(next.result().value().statusCode, 200);
    EXPECT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.acceptedConnections(), 2);
    gate->open();
    EXPECT_TRUE(first.wait().hasValue());
}

// A reply that brings its own Content-Length makes the backend close the connection after it.
TEST_F(CloudRequestTest, AReadAfterTheServerClosedTheKeptAliveConnectionOpensANewOne)
{
    BackendReply closing {200, "{}", {{"Content-Length", "2"}}, 0ms, false};
    backend.script("GET", u"closing"_s, closing);
    backend.script("GET", u"page"_s, BackendReply::json(200, {}));

    ASSERT_TRUE(send(get(u"closing")).hasValue());
    const SendResult next = send(get(u"page"));

    ASSERT_TRUE(next.hasValue());
    EXPECT_EQ(next.value().statusCode, 200);
    EXPECT_EQ(backend.acceptedConnections(), 2);
}

TEST_F(CloudRequestTest, ASilentServerTimesOutOnTheSessionClock)
{
    backend.script("POST", u"silent"_s, {200, {}, {}, 0ms, true});
    RunningTask<SendResult> running(performCloudRequest(post(u"silent"), configuration, {}));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));

    EXPECT_EQ(clock.nextDeadline(), clock.continuousTime() + 30s);
    EXPECT_TRUE(clock.runToDeadline([&] { return running.isFinished(); }));
    EXPECT_EQ(cloudError(running.wait()), QuilloCloudError::timedOut);
    EXPECT_TRUE(processEventsUntil([&] { return backend.abandonedConnections() == 1; }));
}

// A transfer that goes one way or the other slowly, with the server's end moved by the test.
struct SlowTransfer
{
    const char *name;
    qsizetype requestSize;
    qsizetype replySize;
    // Moves some bytes: the server takes some of the request, or sends some of its answer.
    std::function<void(ThrottledHttpsServer &)> move;
    // Lets the other direction flow.
    std::function<void(ThrottledHttpsServer &)> prepare;
};

const SlowTransfer slowTransfers[] = {
    {"a slow upload", 4 * 1024 * 1024, 2, [](ThrottledHttpsServer &server) { server.take(4096); },
        [](ThrottledHttpsServer &server) { server.giveFreely(); }},
    {"a slow download", 2, 4 * 1024 * 1024, [](ThrottledHttpsServer &server) { server.give(4096); },
        [](ThrottledHttpsServer &server) { server.takeFreely(); }},
};

class CloudRequestIdleTimeOutTest : public CloudRequestTest
{
protected:
    static constexpr std::chrono::milliseconds limit {1000};

    CloudRequest throttledPost(const ThrottledHttpsServer &server, qsizetype size) const
    {
        CloudRequest request;
        request.url = server.url();
        request.body = QByteArray(size, 'u');
        request.timeout = limit;
        return request;
    }

    // Advances the clock a tenth of the limit at a time, while what the kernels still take may
    // move, until the request ends or twenty limits have passed.
    void runClockUntilFinished(const RunningTask<SendResult> &running)
    {
        const QDeadlineTimer deadline(hangLimit);
        while (!running.isFinished() && !deadline.hasExpired()) {
            clock.advance(limit / 10);
            processEventsUntil([&] { return running.isFinished(); }, 10ms);
        }
    }

    // Lets the clock run to just before the limit, then moves bytes until the request starts its
    // limit again; false when the request ended or did not start the limit again.
    bool waitAlmostTheLimitThenMove(ThrottledHttpsServer &server, const SlowTransfer &transfer,
        const RunningTask<SendResult> &running)
    {
        clock.advance(limit - 1ms);
        const auto started = clock.nextDeadline();
        return !running.isFinished() && processEventsUntil([&] {
            transfer.move(server);
            return clock.nextDeadline() > started;
        });
    }
};

TEST_F(CloudRequestIdleTimeOutTest, ATransferThatKeepsMovingRunsLongerThanItsLimit)
{
    for (const SlowTransfer &transfer : slowTransfers) {
        SCOPED_TRACE(transfer.name);
        ThrottledHttpsServer server(QByteArray(transfer.replySize, 'r'));
        transfer.prepare(server);
        const CloudRequest request = throttledPost(server, transfer.requestSize);
        RunningTask<SendResult> running(performCloudRequest(request, configuration, {}));

        // Five times the limit in all, bytes moving all along.
        for (int step = 0; step < 5; ++step)
            ASSERT_TRUE(waitAlmostTheLimitThenMove(server, transfer, running)) << "step " << step;
        server.takeFreely();
        server.giveFreely();

        const SendResult &result = running.wait();
        ASSERT_TRUE(result.hasValue())
            << static_cast<int>(cloudError(result).value_or(QuilloCloudError::duplicate));
        EXPECT_EQ(result.value().statusCode, 200);
        EXPECT_EQ(result.value().body, QByteArray(transfer.replySize, 'r'));
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.bodies(), QList<QByteArray> {request.body});
    }
}

TEST_F(CloudRequestIdleTimeOutTest, ATransferThatStopsFailsALimitAfterItsLastByte)
{
    for (const SlowTransfer &transfer : slowTransfers) {
        SCOPED_TRACE(transfer.name);
        ThrottledHttpsServer server(QByteArray(transfer.replySize, 'r'));
        transfer.prepare(server);
        RunningTask<SendResult> running(
            performCloudRequest(throttledPost(server, transfer.requestSize), configuration, {}));
        for (int step = 0; step < 2; ++step)
            ASSERT_TRUE(waitAlmostTheLimitThenMove(server, transfer, running)) << "step " << step;

        // The server moves nothing more; what the kernels still take may move a little longer.
        // The clock goes on in steps while the last bytes are read, until the limit passes after
        // the last of them.
        const auto stoppedAt = clock.continuousTime();
        runClockUntilFinished(running);
        ASSERT_TRUE(running.isFinished());
        EXPECT_EQ(cloudError(running.wait()), QuilloCloudError::timedOut);
        EXPECT_GE(clock.continuousTime() - stoppedAt, limit);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_LE(server.bodies().size(), 1);
    }
}

// An upload over a link of 10 kB/s, with the system's own buffers at both ends: on loopback a
// client's kernel would take the whole body at once and then report nothing for minutes.
class CloudRequestSlowLinkTest : public CloudRequestIdleTimeOutTest
{
protected:
    CloudRequestSlowLinkTest()
    {
        configuration.sendBuffers = &sendBuffers;
        backend.script("POST", u"upload"_s, {201, "{}", {}, 0ms, false});
    }

    CloudRequest uploadThrough(const ThrottledRelay &relay) const
    {
        CloudRequest request = post(u"upload");
        request.url.setPort(relay.port());
        request.body = QByteArray(1'500'000, 'u');
        request.timeout = limit;
        return request;
    }

    ProcSocketSendBuffers sendBuffers;
    ThrottledRelay relay {backend.port(), 10'000};
};

TEST_F(CloudRequestSlowLinkTest, AnUploadWhoseBytesKeepLeavingRunsLongerThanItsLimit)
{
    const CloudRequest request = uploadThrough(relay);
    RunningTask<SendResult> running(performCloudRequest(request, configuration, {}));
    // Well past what the kernels take at once, on this link's pace.
    ASSERT_TRUE(processEventsUntil([&] { return relay.relayed() > 20'000; }));

    // Twice the limit, the link passing bytes on all along.
    for (int step = 0; step < 2; ++step) {
        clock.advance(limit - 1ms);
        const auto started = clock.nextDeadline();
        ASSERT_FALSE(running.isFinished()) << "step " << step;
        ASSERT_TRUE(processEventsUntil([&] { return clock.nextDeadline() > started; }))
            << "step " << step;
    }
    EXPECT_LT(relay.relayed(), request.body.size());
    relay.flowFreely();

    const SendResult &result = running.wait();
    ASSERT_TRUE(result.hasValue())
        << static_cast<int>(cloudError(result).value_or(QuilloCloudError::duplicate));
    EXPECT_EQ(result.value().statusCode, 201);
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().front().body, request.body);
}

TEST_F(CloudRequestSlowLinkTest, AnUploadThatStopsOnTheLinkFailsALimitAfterItsLastByte)
{
    RunningTask<SendResult> running(performCloudRequest(uploadThrough(relay), configuration, {}));
    ASSERT_TRUE(processEventsUntil([&] { return relay.relayed() > 20'000; }));
    relay.stall();

    // What the kernels still take may move a little longer.
    const auto stalledAt = clock.continuousTime();
    runClockUntilFinished(running);
    ASSERT_TRUE(running.isFinished());
    EXPECT_EQ(cloudError(running.wait()), QuilloCloudError::timedOut);
    EXPECT_GE(clock.continuousTime() - stalledAt, limit);
    EXPECT_TRUE(backend.requests().empty());
}

// Neither the TLS handshake nor anything after it: no byte of the request or its reply moves.
TEST_F(CloudRequestIdleTimeOutTest, AServerThatNeverAnswersTheConnectionTimesOutAtTheLimit)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    CloudRequest request = post(u"upload");
    request.url = QUrl(u"https://127.0.0.1:%1/upload"_s.arg(silent.serverPort()));
    request.timeout = limit;
    RunningTask<SendResult> running(performCloudRequest(request, configuration, {}));
    ASSERT_TRUE(processEventsUntil([&] { return silent.hasPendingConnections(); }));

    clock.advance(limit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(running.isFinished());

    clock.advance(1ms);
    EXPECT_EQ(cloudError(running.wait()), QuilloCloudError::timedOut);
}

TEST_F(CloudRequestTest, CancellingInFlightClosesTheConnection)
{
    backend.script("POST", u"silent"_s, {200, {}, {}, 0ms, true});
    std::stop_source stop;
    RunningTask<SendResult> running(
        performCloudRequest(post(u"silent"), configuration, stop.get_token()));
    ASSERT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));

    stop.request_stop();

    EXPECT_TRUE(isCancelled(running.wait()));
    EXPECT_TRUE(processEventsUntil([&] { return backend.abandonedConnections() == 1; }));
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST_F(CloudRequestTest, AStopBeforeTheSendSendsNothing)
{
    backend.script("POST", u"ok"_s, BackendReply::json(200, {}));
    std::stop_source stop;
    stop.request_stop();

    EXPECT_TRUE(
        isCancelled(runTask(performCloudRequest(post(u"ok"), configuration, stop.get_token()))));
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(CloudRequestTest, ACookieOfOneReplyIsNeverSentAgain)
{
    BackendReply withCookie = BackendReply::json(200, {});
    withCookie.headers.emplaceBack("Set-Cookie", "session=secret; Path=/; Secure; HttpOnly");
    backend.script("POST", u"cookie"_s, withCookie);

    ASSERT_TRUE(send(post(u"cookie")).hasValue());
    ASSERT_TRUE(send(post(u"cookie")).hasValue());

    ASSERT_EQ(backend.requests().size(), 2);
    for (const BackendRequest &request : backend.requests())
        EXPECT_TRUE(request.header("Cookie").isEmpty());
}

} // namespace
