#include "Backend/QuilloBackendFeedbackClient.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Fakes/CloudClientTransportTest.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/ScriptedReplies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using FeedbackOutcome = Result<FeedbackSubmission, Failure<FeedbackSubmissionError>>;
using E = FeedbackSubmissionError;

const QString feedbackRoute = u"api/quillo/v1/feedback"_s;
const QUuid boundaryUUID(u"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"_s);
const QByteArray boundary = "QuilloFeedback-6BA7B810-9DAD-11D1-80B4-00C04FD430C8";

FeedbackUpload textUpload(const QString &name, qsizetype size)
{
    return {name, u"text/plain"_s, QByteArray(size, 'a')};
}

class FeedbackClientTest : public testing::Test
{
protected:
    FeedbackOutcome submit(
        const QString &message, const QList<FeedbackUpload> &uploads, const QString &token)
    {
        return runTask(client.submitFeedback(message, uploads, token, {}));
    }
    FeedbackOutcome submit(const QString &message, const QList<FeedbackUpload> &uploads = {})
    {
        return submit(message, uploads, sessionToken);
    }

    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendFeedbackClient client {
        backend.baseURL(), backend.sessionConfiguration(), [] { return boundaryUUID; }};
};

TEST_F(FeedbackClientTest, SendsTheTrimmedMessageAndUploadsAsExactMultipart)
{
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const QList<FeedbackUpload> uploads {
        {u"screen.png"_s, u"image/png"_s, png},
        {u"app.log"_s, u"text/plain"_s, "line one\nline two\n"},
    };
    const auto outcome = submit(u" \n It froze — twice. \t\n"_s, uploads);
    ASSERT_TRUE(outcome.hasValue());
    EXPECT_EQ(outcome.value().id.size(), 15);

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    const BackendRequest &request = requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, feedbackRoute);
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_TRUE(request.header("Authorization") == sessionToken.toUtf8());
    const QByteArray expected = QByteArray() + "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"description\"\r\n"
        + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + "It froze \xE2\x80\x94 twice.\r\n"
        + "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"attachments\"; filename=\"screen.png\"\r\n"
        + "Content-Type: image/png\r\n\r\n" + png + "\r\n" + "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"attachments\"; filename=\"app.log\"\r\n"
        + "Content-Type: text/plain\r\n\r\n" + "line one\nline two\n\r\n" + "--" + boundary
        + "--\r\n";
    EXPECT_EQ(request.body, expected);
}

TEST_F(FeedbackClientTest, NoUploadsSendTheDescriptionAndTheClosingDelimiter)
{
    ASSERT_TRUE(submit(u"Thanks"_s).hasValue());
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().body,
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"description\"\r\n"
            + "Content-Type: text/plain; charset=utf-8\r\n\r\nThanks\r\n--" + boundary + "--\r\n");
}

TEST_F(FeedbackClientTest, LocalChecksRefuseBeforeAnythingIsSent)
{
    const QString emoji = u"\U0001F44D\U0001F3FD"_s; // two scalars, one character
    const FeedbackUpload full = textUpload(u"a.txt"_s, maximumFeedbackUploadSize);
    const FeedbackUpload tiny = textUpload(u"a.txt"_s, 1);
    struct Case
    {
        const char *name;
        QString message;
        QList<FeedbackUpload> uploads;
        QString token;
        E error;
    };
    const Case cases[] = {
        {"blank message", u"   \n "_s, {}, sessionToken, E::invalidDescription},
        {"4001 scalars", u"a"_s.repeated(4001), {}, sessionToken, E::invalidDescription},
        {"4001 scalars in 2001 characters", emoji.repeated(2000) + u"a"_s, {}, sessionToken,
            E::invalidDescription},
        {"message before token", u""_s, {}, u""_s, E::invalidDescription},
        {"empty token", u"Hi"_s, {}, u""_s, E::unauthorized},
        {"token before uploads", u"Hi"_s, QList<FeedbackUpload>(6, tiny), u""_s, E::unauthorized},
        {"six tiny uploads", u"Hi"_s, QList<FeedbackUpload>(6, tiny), sessionToken,
            E::tooManyAttachments},
        {"one byte too many", u"Hi"_s, {textUpload(u"a.txt"_s, maximumFeedbackUploadSize + 1)},
            sessionToken, E::attachmentTooLarge},
        {"size before content", u"Hi"_s,
            {{u"a.exe"_s, u"application/octet-stream"_s,
                QByteArray(maximumFeedbackUploadSize + 1, '\0')}},
            sessionToken, E::attachmentTooLarge},
        {"third full upload", u"Hi"_s, {full, full, full}, sessionToken, E::attachmentsTooLarge},
        {"wrong type", u"Hi"_s, {{u"a.png"_s, u"image/png"_s, "not a png"}}, sessionToken,
            E::unsupportedAttachment},
        {"quote in name", u"Hi"_s, {{u"a\".txt"_s, u"text/plain"_s, "x"}}, sessionToken,
            E::unsupportedAttachment},
        {"empty file", u"Hi"_s, {textUpload(u"a.txt"_s, 0)}, sessionToken,
            E::unsupportedAttachment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(submit(c.message, c.uploads, c.token)), Failure<E>(c.error));
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(FeedbackClientTest, LimitsAcceptTheirBoundaryValues)
{
    const FeedbackUpload full = textUpload(u"a.txt"_s, maximumFeedbackUploadSize);
    const FeedbackUpload tiny = textUpload(u"b.txt"_s, 1);
    const QString emoji = u"\U0001F44D\U0001F3FD"_s;
    EXPECT_TRUE(submit(u"  "_s + u"a"_s.repeated(4000) + u"\n"_s).hasValue());
    EXPECT_TRUE(submit(emoji.repeated(2000)).hasValue());
    EXPECT_TRUE(submit(u"Hi"_s, QList<FeedbackUpload>(5, tiny)).hasValue());
    EXPECT_TRUE(submit(u"Hi"_s, {full, full}).hasValue());
    EXPECT_EQ(backend.requests().size(), 4);
}

TEST_F(FeedbackClientTest, OnlyACreatedReplyNamingTheRecordSucceeds)
{
    struct Case
    {
        const char *name;
        BackendReply reply;
        std::optional<E> error; // nothing: accepted
    };
    const nlohmann::json valid {{"id", "k2j4h5g6f7d8s9a"}, {"submitted", true}};
    const auto created = [](const nlohmann::json &body) { return BackendReply::json(201, body); };
    const Case cases[] = {
        {"created", created(valid), std::nullopt},
        {"digits only", created({{"submitted", true}, {"id", "123456789012345"}}), std::nullopt},
        {"ok instead of created", BackendReply::json(200, valid), E::invalidResponse},
        {"14 characters", created({{"id", "k2j4h5g6f7d8s9"}, {"submitted", true}}),
            E::invalidResponse},
        {"16 characters", created({{"id", "k2j4h5g6f7d8s9ab"}, {"submitted", true}}),
            E::invalidResponse},
        {"upper-case letter", created({{"id", "K2j4h5g6f7d8s9a"}, {"submitted", true}}),
            E::invalidResponse},
        {"third member",
            created({{"id", "k2j4h5g6f7d8s9a"}, {"submitted", true}, {"status", "new"}}),
            E::invalidResponse},
        {"not submitted", created({{"id", "k2j4h5g6f7d8s9a"}, {"submitted", false}}),
            E::invalidResponse},
        {"submitted as a number", created({{"id", "k2j4h5g6f7d8s9a"}, {"submitted", 1}}),
            E::invalidResponse},
        {"id as a number", created({{"id", 123456789012345}, {"submitted", true}}),
            E::invalidResponse},
        {"413 over 65536 bytes",
            rawReply(413, R"({"error":{"code":"attachment_too_large"}})" + QByteArray(65536, ' ')),
            E::invalidResponse},
        {"413 with its code",
            BackendReply::json(413, {{"error", {{"code", "attachment_too_large"}}}}),
            E::attachmentTooLarge},
        {"413 without a body", rawReply(413, {}), E::attachmentsTooLarge},
        {"400 with a code",
            BackendReply::json(400, {{"error", {{"code", "unsupported_attachment"}}}}),
            E::unsupportedAttachment},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.script("POST", feedbackRoute, c.reply);
        const auto outcome = submit(u"Hi"_s);
        if (c.error)
            EXPECT_EQ(failure(outcome), Failure<E>(*c.error));
        else
            EXPECT_TRUE(outcome.hasValue());
    }
    backend.script("POST", feedbackRoute, cases[0].reply);
    const auto accepted = submit(u"Hi"_s);
    ASSERT_TRUE(accepted.hasValue());
    EXPECT_EQ(accepted.value(), FeedbackSubmission {u"k2j4h5g6f7d8s9a"_s});
}

TEST_F(FeedbackClientTest, DevelopmentBackendRefusesWhatTheServerWould)
{
    // Requests the client would never send, written by hand, to prove the route checks them.
    CloudSessionConfiguration session = backend.sessionConfiguration();
    const auto post = [&](const QByteArray &contentType, const QByteArray &body) {
        CloudRequest request {cloudURL(backend.baseURL(), feedbackRoute), "POST",
            {{"Content-Type", contentType}, {"Authorization", sessionToken.toUtf8()}}, body};
        const auto response = runTask(performCloudRequest(request, session, {}));
        return response
            ? feedbackSubmissionError(*response.value().statusCode, response.value().body)
            : E::network;
    };
    const QByteArray type = "multipart/form-data; boundary=B";
    const QByteArray description = "--B\r\nContent-Disposition: form-data; name=\"description\"\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    const auto attachment
        = [](const QByteArray &name, const QByteArray &mime, const QByteArray &data) {
              return "\r\n--B\r\nContent-Disposition: form-data; name=\"attachments\"; filename=\""
                  + name + "\"\r\nContent-Type: " + mime + "\r\n\r\n" + data;
          };
    EXPECT_EQ(post(type, description + "  \r\n--B--\r\n"), E::invalidDescription);
    EXPECT_EQ(post(type, description + "Hi\r\n--B"), E::invalidRequest);
    EXPECT_EQ(post("text/plain", description + "Hi\r\n--B--\r\n"), E::invalidRequest);
    EXPECT_EQ(
        post(type, description + "Hi" + attachment("a.png", "image/png", "x") + "\r\n--B--\r\n"),
        E::unsupportedAttachment);
    QByteArray six = description + "Hi";
    for (int i = 0; i < 6; ++i)
        six += attachment("a.txt", "text/plain", "x");
    EXPECT_EQ(post(type, six + "\r\n--B--\r\n"), E::tooManyAttachments);
    EXPECT_EQ(
        post(type,
            description + "Hi"
                + attachment("a.txt", "text/plain", QByteArray(maximumFeedbackUploadSize + 1, 'a'))
                + "\r\n--B--\r\n"),
        E::attachmentTooLarge);
}

TEST(FeedbackClientBoundaryTest, EveryCallHasANewBoundary)
{
    DevelopmentBackend backend;
    const QString sessionToken
        = DevelopmentAccounts::of(backend)->signIn(u"tester@example.com"_s, u"Tester"_s);
    QuilloBackendFeedbackClient client(backend.baseURL(), backend.sessionConfiguration());
    ASSERT_TRUE(runTask(client.submitFeedback(u"Same"_s, {}, sessionToken, {})).hasValue());
    ASSERT_TRUE(runTask(client.submitFeedback(u"Same"_s, {}, sessionToken, {})).hasValue());
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2);
    const QByteArray first = requests[0].header("Content-Type");
    const QByteArray second = requests[1].header("Content-Type");
    EXPECT_NE(first, second);
    for (const QByteArray &type : {first, second}) {
        const QByteArray prefix = "multipart/form-data; boundary=QuilloFeedback-";
        ASSERT_TRUE(type.startsWith(prefix));
        const QByteArray uuid = type.mid(prefix.size());
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_EQ(uuid, uuid.toUpper());
        EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(uuid)).isNull());
    }
}

// Statuses and transport failures, checked as for every backend client.
struct FeedbackClientTraits
{
    using Client = QuilloBackendFeedbackClient;
    using Outcome = FeedbackOutcome;
    using Failure = Quillo::Failure<E>;
    static inline const QString &route = feedbackRoute;
    // The request's own time-out, and the limit of a reply of this route.
    static constexpr std::chrono::seconds timeout {60};
    static constexpr qsizetype replyLimit = 65536;

    static QCoro::Task<FeedbackOutcome> call(
        Client &client, const QString &sessionToken, std::stop_token stop)
    {
        return client.submitFeedback(u"Hi"_s, {}, sessionToken, std::move(stop));
    }
    static BackendReply accepted(const BackendRequest &)
    {
        return BackendReply::json(201, {{"id", "k2j4h5g6f7d8s9a"}, {"submitted", true}});
    }
    // The statuses whose error the body cannot change; 400 and 413 read its code.
    static std::vector<std::pair<int, Failure>> statuses()
    {
        return {
            {302, E::invalidResponse},
            {401, E::unauthorized},
            {403, E::unauthorized},
            {429, E::rateLimited},
            {504, E::unavailable},
        };
    }
    // Every failure of the send is a network failure.
    static Failure expected(CloudTransportCase transportCase)
    {
        switch (transportCase) {
        case CloudTransportCase::timedOut:
        case CloudTransportCase::refused:
        case CloudTransportCase::untrusted:
        case CloudTransportCase::cutOff:
        case CloudTransportCase::hungUp:
            return E::network;
        case CloudTransportCase::rejectedToken:
            return E::unauthorized;
        case CloudTransportCase::oversizedReply:
        case CloudTransportCase::malformedReply:
            return E::invalidResponse;
        }
        return E::invalidResponse;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(FeedbackClient, CloudClientTransportTest, FeedbackClientTraits);

} // namespace
