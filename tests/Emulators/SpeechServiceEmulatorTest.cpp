/*
 * Tests the speech service emulator from both ends. The first test takes a key issued by the
 * development backend, lets the emulator accept it through a signal, and runs the realtime client
 * with that key from connection to final transcript. The second goes round that client with a bare
 * socket and sends start requests that each differ from an accepted one in one respect, checking
 * the error code that comes back. Both depend on the event loop running while they wait, since
 * replies and closures arrive as signals.
 */
#include "Emulators/SpeechServiceEmulator.h"

#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Backend/CloudRequest.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Support/Json.h"

#include <QNetworkRequest>
#include <QUuid>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The accepted start request, which the refusal cases patch. Its key must stay the one the second
// test hands to acceptKey(), or the valid case is refused as well.
const nlohmann::json validStart {
    {"api_key", "emulator-test-key"},
    {"model", "stt-rt-v5"},
    {"audio_format", "pcm_s16le"},
    {"sample_rate", 16000},
    {"num_channels", 1},
    {"enable_language_identification", true},
    {"enable_endpoint_detection", true},
    {"max_endpoint_delay_ms", 800},
};

// A bare websocket client, to speak to the emulator as no client of ours would.
class RawClient
{
public:
    // Returns once the socket is connected or has closed again, so a test must look at `closed`
    // before it sends. The handlers are attached before open(), so that a reply or closure
    // arriving during the wait is recorded.
    RawClient(const QUrl &url, const QByteArray &authorization)
    {
        socket.setSslConfiguration(SpeechServiceEmulator::clientConfiguration());
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            replies.push_back(nlohmann::json::parse(text.toStdString()));
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        QNetworkRequest request(url);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        socket.open(request);
        EXPECT_TRUE(processEventsUntil(
            [this] { return closed || socket.state() == QAbstractSocket::ConnectedState; }));
    }

    QWebSocket socket;
    std::vector<nlohmann::json> replies;
    bool closed = false;
};

TEST(SpeechServiceEmulatorTest, AcceptsTheKeysTheDevelopmentBackendIssues)
{
    DevelopmentBackend backend;
    SpeechServiceEmulator service;
    // Connected before the session request below: a signal reaches only the slots connected when
    // it is emitted, so a key issued earlier would stay unknown to the service.
    QObject::connect(DevelopmentSpeechKeys::of(backend), &DevelopmentSpeechKeys::keyIssued,
        &service, &SpeechServiceEmulator::acceptKey);
    const QString token
        = DevelopmentAccounts::of(backend)->signIn(u"speaker@example.com"_s, u"Speaker"_s);
    // Every run sends a fresh request id.
    const nlohmann::json body {
        {"request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
    const auto response = runTask(performCloudRequest(
        jsonPostRequest(backend.baseURL(), u"api/quillo/v1/speech/sessions",
            QByteArray::fromStdString(body.dump()), std::chrono::seconds(20), token),
        backend.sessionConfiguration(), {}));
    ASSERT_TRUE(response);
    const auto reply = Json::parseObject(response.value().body);
    ASSERT_TRUE(reply);
    const auto key = Json::requiredString(*reply, "temporary_api_key");
    ASSERT_TRUE(key);

    service.script.spokenWords = {u"Issued"_s, u"keys"_s, u"work."_s};
    const auto client = SonioxRealtimeClient::factory(
        service.url(), {SpeechServiceEmulator::clientConfiguration(), &SystemClock::shared()})();
    QStringList errors;
    client->prepare();
    // Collects failures reported outside the return values; the test ends by checking that there
    // were none.
    QObject::connect(client.get(), &RealtimeTranscribing::failed,
        [&errors](const QString &text) { errors.append(text); });
    ASSERT_FALSE(client->connect(*key));
    // 48000 bytes at two bytes a sample are 24000 samples, which is 1.5 seconds at 16000 samples a
    // second. The transcript is still expected to hold all three words, so finish() has to bring
    // what the audio had not reached.
    ASSERT_FALSE(runTask(client->waitUntilReady({})));
    // One and a half seconds of audio make one and a half words.
    client->append(QByteArray(48000, '\x10'));
    const auto result = runTask(client->finish({}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value().transcript, u"Issued keys work."_s);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(SpeechServiceEmulatorTest, RefusesWhatTheServiceRefuses)
{
    SpeechServiceEmulator service;
    service.acceptKey(u"emulator-test-key"_s);
    // A merge patch replaces the named fields and keeps the others; a null removes its field. So
    // {"api_key", nullptr} yields a request without any key, not one with a null key.
    const auto with = [](nlohmann::json patch) {
        nlohmann::json request = validStart;
        request.merge_patch(patch);
        return request;
    };
    struct Case
    {
        const char *label;
        QByteArray authorization;
        nlohmann::json start;
        // Zero marks the case that must be accepted.
        std::int64_t errorCode;
    };
    // The unknown key stands in both the header and the request, so that its 401 cannot come from
    // the two differing; a mismatch between them is a case of its own and expects 400.
    const Case cases[] = {
        {"valid", "Bearer emulator-test-key", validStart, 0},
        {"no header", {}, validStart, 401},
        {"unknown key", "Bearer other-key", with({{"api_key", "other-key"}}), 401},
        {"key differs from the header", "Bearer emulator-test-key",
            with({{"api_key", "other-key"}}), 400},
        {"key only in the header", "Bearer emulator-test-key", with({{"api_key", nullptr}}), 400},
        {"model", "Bearer emulator-test-key", with({{"model", "stt-rt-v4"}}), 400},
        {"sample rate", "Bearer emulator-test-key", with({{"sample_rate", 48000}}), 400},
        {"unknown field", "Bearer emulator-test-key", with({{"language_hints", {"en"}}}), 400},
        {"two-way translation", "Bearer emulator-test-key",
            with({{"translation", {{"type", "two_way"}, {"target_language", "de"}}}}), 400},
        {"terms of numbers", "Bearer emulator-test-key", with({{"context", {{"terms", {1}}}}}),
            400},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        RawClient client(service.url(), test.authorization);
        if (!client.closed)
            client.socket.sendTextMessage(QString::fromStdString(test.start.dump()));
        if (test.errorCode == 0) {
            // Finalize must be answered with a closing <fin> token, and the empty message after it
            // with the finished reply, so two replies are awaited.
            client.socket.sendTextMessage(u"{\"type\":\"finalize\"}"_s);
            client.socket.sendTextMessage(QString());
            ASSERT_TRUE(processEventsUntil([&] { return client.replies.size() >= 2; }));
            EXPECT_EQ(client.replies[0]["tokens"].back(),
                (nlohmann::json {{"text", "<fin>"}, {"is_final", true}}));
            EXPECT_EQ(client.replies[1]["finished"], true);
            EXPECT_TRUE(service.connections().back().startRequest);
            continue;
        }
        // Waiting for the closure, not just for a reply, checks that a refused connection is also
        // ended. The error has to come before it as the first reply.
        ASSERT_TRUE(processEventsUntil([&] { return client.closed; }));
        ASSERT_FALSE(client.replies.empty());
        EXPECT_EQ(client.replies.front()["error_code"], test.errorCode);
        // connections().back() is read as this round's client, which holds because the rounds open
        // their connections one after another.
        EXPECT_FALSE(service.connections().back().startRequest);
    }
}

} // namespace
