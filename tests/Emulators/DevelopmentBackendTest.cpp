/*
 * Registers routes on a development backend, sends it a table of requests through the real client
 * call, then checks both the answers and the requests it recorded. Every handler answers with its
 * own label, so the reply body shows which route was picked. The requests run one after another,
 * so a recorded request has the same index as its table row.
 */
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(DevelopmentBackendTest, RoutesRecordsAndAnswersUnknownRoutesWith404)
{
    DevelopmentBackend backend;
    const auto named = [](const char *name) {
        return [name](const BackendRequest &) {
            return BackendReply::json(200, {{"route", name}});
        };
    };
    // The broadest pattern comes first, so the expected labels hold only if a more specific route
    // wins whatever the order of registration. The leading slash must make no difference.
    backend.handle("GET", u"/files/*"_s, named("files"));
    backend.handle("GET", u"files/audio/*"_s, named("audio"));
    backend.handle("GET", u"files/audio/fixed"_s, named("fixed"));
    backend.handle("POST", u"files/audio/fixed"_s, named("posted"));

    struct Case
    {
        QByteArray method;
        QString target;
        int status;
        const char *route;
    };
    const Case cases[] = {
        {"GET", u"files/a/b"_s, 200, "files"},
        {"GET", u"files/audio/x.m4a"_s, 200, "audio"},
        {"GET", u"files/audio/fixed?token=t%20u"_s, 200, "fixed"},
        {"POST", u"files/audio/fixed"_s, 200, "posted"},
        {"PUT", u"files/audio/fixed"_s, 404, nullptr},
        {"GET", u"files"_s, 404, nullptr},
        {"GET", u"unknown"_s, 404, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        CloudRequest request;
        request.method = c.method;
        request.url = QUrl(backend.baseURL() + c.target);
        request.headers = {{"X-Probe", "yes"}};
        const auto result
            = runTask(performCloudRequest(request, backend.sessionConfiguration(), {}));
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value().statusCode, c.status);
        const auto body = nlohmann::json::parse(result.value().body.toStdString(), nullptr, false);
        if (c.route)
            EXPECT_EQ(body, nlohmann::json({{"route", c.route}}));
        else
            EXPECT_EQ(body.value("code", 0), 404);
    }

    const QList<BackendRequest> requests = backend.requests();
    // Requests answered with 404 are recorded too, so the count matches the whole table.
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[2].path, u"files/audio/fixed"_s);
    EXPECT_EQ(requests[2].query.queryItemValue(u"token"_s, QUrl::FullyDecoded), u"t u"_s);
    // Sent as X-Probe and looked up in lower case: header lookup ignores case.
    EXPECT_EQ(requests[2].header("x-probe"), "yes");
    EXPECT_TRUE(requests[2].header("Cookie").isEmpty());
    backend.clearRequests();
    EXPECT_TRUE(backend.requests().isEmpty());
}

} // namespace
