#pragma once

#include "Backend/CloudRequest.h"
#include "Backend/QuilloCloudError.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/BackendHangUps.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

// What goes wrong between a backend client and the backend, checked the same way for every
// client. A client's test describes the client with a traits type and instantiates the suite:
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(AskClient, CloudClientTransportTest, AskClientTraits);
//
// The traits type has
//   Client: made from a base URL and a session configuration;
//   Outcome (the call's Result) and Failure (the Outcome's error type);
//   route: the route the call posts to;
//   timeout: the request's own time-out; replyLimit: the largest reply body the client reads;
//   call(client, sessionToken, stopToken): the client's call, as a task;
//   accepted(request): a reply that the call accepts for `request`;
//   statuses(): statuses and the failure each maps to, whatever the body says;
//   expected(CloudTransportCase): the failure the call ends with in each case below.

namespace Quillo {

// How the suite makes a call fail.
enum class CloudTransportCase {
    // No reply within the request's own time-out.
    timedOut,
    // Nothing listens at the backend's address.
    refused,
    // The backend's certificate is not trusted.
    untrusted,
    // The connection closes in the middle of the reply.
    cutOff,
    // The connection ends before any reply: reset, dropped, or closed after a while.
    hungUp,
    // The backend did not issue the session token.
    rejectedToken,
    // An accepted reply one byte longer than the client reads.
    oversizedReply,
    // A reply of the success status whose body is not JSON.
    malformedReply,
};

// `expected` of a client whose send failures pass on as they are (a time-out, or an unavailable
// backend), with its own failures for a refused token and for a reply it cannot read.
template<typename Failure>
Failure passedOnTransportFailure(
    CloudTransportCase transportCase, Failure rejectedToken, Failure unreadableReply)
{
    switch (transportCase) {
    case CloudTransportCase::timedOut:
        return QuilloCloudError::timedOut;
    case CloudTransportCase::refused:
    case CloudTransportCase::untrusted:
    case CloudTransportCase::cutOff:
    case CloudTransportCase::hungUp:
        return QuilloCloudError::unavailable;
    case CloudTransportCase::rejectedToken:
        return rejectedToken;
    case CloudTransportCase::oversizedReply:
    case CloudTransportCase::malformedReply:
        break;
    }
    return unreadableReply;
}

template<typename Traits>
class CloudClientTransportTest : public testing::Test
{
protected:
    using Client = typename Traits::Client;
    using Outcome = typename Traits::Outcome;
    using Failure = typename Traits::Failure;

    static CloudSessionConfiguration onClock(CloudSessionConfiguration session, Clock &clock)
    {
        session.clock = &clock;
        return session;
    }

    Outcome call(Client &target) { return runTask(Traits::call(target, sessionToken, {})); }

    // The route answers every request with the accepted reply, changed by `change`.
    void answerWith(std::function<void(BackendReply &)> change)
    {
        backend.handle("POST", Traits::route, [change](const BackendRequest &request) {
            BackendReply reply = Traits::accepted(request);
            change(reply);
            return reply;
        });
    }

    DevelopmentBackend backend;
    ManualClock clock;
    CloudSessionConfiguration session = onClock(backend.sessionConfiguration(), clock);
    const QString sessionToken = QStringLiteral("token-the-replies-never-check");
    Client client {backend.baseURL(), session};
};

TYPED_TEST_SUITE_P(CloudClientTransportTest);

TYPED_TEST_P(CloudClientTransportTest, TimesOutOnItsOwnLimitAndEndsSilentlyWhenStopped)
{
    using namespace std::chrono_literals;
    using Outcome = typename TestFixture::Outcome;
    using Failure = typename TestFixture::Failure;
    auto &backend = this->backend;
    backend.script("POST", TypeParam::route, hangingReply());

    RunningTask<Outcome> slow(TypeParam::call(this->client, this->sessionToken, {}));
    EXPECT_TRUE(processEventsUntil([&] { return backend.requests().size() == 1; }));
    EXPECT_EQ(this->clock.nextDeadline(), this->clock.continuousTime() + TypeParam::timeout);
    EXPECT_TRUE(this->clock.runToDeadline([&] { return slow.isFinished(); }));
    EXPECT_EQ(failure(slow.wait()), TypeParam::expected(CloudTransportCase::timedOut));

    std::stop_source stop;
    RunningTask<Outcome> stopped(
        TypeParam::call(this->client, this->sessionToken, stop.get_token()));
    EXPECT_TRUE(processEventsUntil([&] { return backend.requests().size() == 2; }));
    stop.request_stop();
    EXPECT_EQ(failure(stopped.wait()), Failure(Cancellation {}));
}

TYPED_TEST_P(CloudClientTransportTest, TransportFailuresPassOnAsTheClientsErrors)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 unusedPort = closed.serverPort();
    closed.close();
    this->backend.script("POST", TypeParam::route,
        {200, "{\"partial\":", {{"Content-Length", "100"}}, std::chrono::milliseconds(0), false});
    CloudSessionConfiguration untrusting;
    untrusting.clock = &this->clock;

    struct Case
    {
        const char *name;
        QString baseURL;
        CloudSessionConfiguration session;
        CloudTransportCase transportCase;
    };
    const Case cases[] = {
        {"nothing listening", QStringLiteral("https://127.0.0.1:%1/").arg(unusedPort),
            this->session, CloudTransportCase::refused},
        {"server not trusted", this->backend.baseURL(), untrusting, CloudTransportCase::untrusted},
        {"connection closed mid-reply", this->backend.baseURL(), this->session,
            CloudTransportCase::cutOff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typename TypeParam::Client target(c.baseURL, c.session);
        EXPECT_EQ(failure(this->call(target)), TypeParam::expected(c.transportCase));
    }
    // The untrusted handshake never let a request through.
    EXPECT_EQ(this->backend.requests().size(), 1);
}

// Qt's HTTP layer would send the request again on a new connection, up to three more times:
// a speech session answered "duplicate", a feedback form stored twice.
TYPED_TEST_P(CloudClientTransportTest, AConnectionEndedWithoutAReplyReachesTheBackendOnce)
{
    for (const BackendHangUp &c : backendHangUps) {
        SCOPED_TRACE(c.name);
        this->answerWith([&c](BackendReply &reply) { c.applyTo(reply); });
        this->backend.clearRequests();
        EXPECT_EQ(failure(this->call(this->client)),
            TypeParam::expected(CloudTransportCase::hungUp));
        EXPECT_EQ(this->backend.requests().size(), 1);
    }
}

TYPED_TEST_P(CloudClientTransportTest, ATokenTheBackendDidNotIssueIsRejected)
{
    const auto outcome
        = runTask(TypeParam::call(this->client, QStringLiteral("not-a-session"), {}));
    EXPECT_EQ(failure(outcome), TypeParam::expected(CloudTransportCase::rejectedToken));
}

TYPED_TEST_P(CloudClientTransportTest, StatusesDecideWhateverTheBodyAndRedirectsAreNotFollowed)
{
    auto &backend = this->backend;
    // A redirect names the same route: following it would be recorded.
    const QByteArray location = (backend.baseURL() + TypeParam::route).toUtf8();
    for (const auto &[status, expected] : TypeParam::statuses()) {
        for (const bool withBody : {true, false}) {
            SCOPED_TRACE(testing::Message()
                << "status " << status << (withBody ? ", accepted body" : ", empty body"));
            this->answerWith([code = status, withBody, &location](BackendReply &reply) {
                reply.status = code;
                if (!withBody)
                    reply.body.clear();
                reply.headers.append({"Location", location});
            });
            backend.clearRequests();
            EXPECT_EQ(failure(this->call(this->client)), expected);
            EXPECT_EQ(backend.requests().size(), 1);
        }
    }
}

TYPED_TEST_P(CloudClientTransportTest, RepliesAreReadUpToTheLimitAndOnlyAsJson)
{
    const qsizetype limit = TypeParam::replyLimit;
    const auto paddedTo = [](qsizetype size) {
        return [size](BackendReply &reply) {
            reply.body.append(QByteArray(size - reply.body.size(), ' '));
        };
    };
    struct Case
    {
        const char *name;
        std::function<void(BackendReply &)> change;
        std::optional<CloudTransportCase> refusal; // nothing: accepted
    };
    const Case cases[] = {
        {"padded to the limit", paddedTo(limit), std::nullopt},
        {"one byte over the limit", paddedTo(limit + 1), CloudTransportCase::oversizedReply},
        {"cut short", [](BackendReply &reply) { reply.body.chop(1); },
            CloudTransportCase::malformedReply},
        {"plain text", [](BackendReply &reply) { reply.body = "Done."; },
            CloudTransportCase::malformedReply},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        this->answerWith(c.change);
        const auto outcome = this->call(this->client);
        if (c.refusal)
            EXPECT_EQ(failure(outcome), TypeParam::expected(*c.refusal));
        else
            EXPECT_TRUE(outcome.hasValue());
    }
}

REGISTER_TYPED_TEST_SUITE_P(CloudClientTransportTest,
    TimesOutOnItsOwnLimitAndEndsSilentlyWhenStopped, TransportFailuresPassOnAsTheClientsErrors,
    AConnectionEndedWithoutAReplyReachesTheBackendOnce, ATokenTheBackendDidNotIssueIsRejected, StatusesDecideWhateverTheBodyAndRedirectsAreNotFollowed,
    RepliesAreReadUpToTheLimitAndOnlyAsJson);

} // namespace Quillo
