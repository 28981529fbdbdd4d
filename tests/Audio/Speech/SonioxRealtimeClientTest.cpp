/*
 * Drives the realtime speech client against local services and checks both what it sends and what
 * it reports. A test connects, appends audio and finishes or closes; the service records the
 * frames it received, while the client's signals fill the fixture's transcripts and errors.
 * Waiting for the network means running the event loop until a condition holds, whereas timeouts
 * pass only when the test advances the manual clock. So a test first waits for the state that
 * starts a timeout and then moves the clock. Failures are checked on two paths: the failed signal,
 * and the result of the wait or finish.
 */
#include "Audio/Speech/SonioxRealtimeClient.h"

#include "Emulators/MisbehavingSpeechService.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A chunk whose bytes tell it apart from every other.
QByteArray chunk(int index, qsizetype size = 3200)
{
    // Byte i is (index * 31 + i) % 251: chunk(1) starts at 31, reaches 250 at i = 219 and goes on
    // from 0. Neighbouring chunks thus start 31 apart, which exposes swapped or lost ones.
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((index * 31 + i) % 251);
    return bytes;
}

nlohmann::json reply(std::vector<nlohmann::json> tokens)
{
    // The outer braces hold one pair that begins with a string, which the JSON library turns into
    // an object with the key "tokens".
    return {{"tokens", std::move(tokens)}};
}

nlohmann::json word(const char *text, bool isFinal, const char *status = nullptr)
{
    // A token without a status carries no translation_status key at all, rather than a null one.
    nlohmann::json token {{"text", text}, {"is_final", isFinal}};
    if (status != nullptr)
        token["translation_status"] = status;
    return token;
}

// The overflow test below pins this at 640000 bytes: 200 chunks of 3200 fit, one byte more does
// not.
constexpr qsizetype queueLimit = SonioxRealtimeClient::queueLimitBytes;
// What the kernels of a client and a MisbehavingSpeechService that stopped reading take in
// between them, at most.
constexpr qsizetype kernelAllowance = 320000;

// The kind counts as well as the bytes: the empty message that ends the audio must be a text
// frame, and an empty binary one would not match.
bool isText(const EmulatedFrame &frame, QByteArrayView text)
{
    return frame.kind == EmulatedFrame::Kind::text && frame.data == text;
}

// Gives each test a client wired to the emulator, with the manual clock in place of real time.
// Tests that need another service or a fresh connection replace the client through makeClient; the
// transcripts and errors lists stay the same, so tests that loop over cases clear the list they
// count in.
class SonioxRealtimeClientTest : public testing::Test
{
protected:
    // Made up for the test; the emulator accepts it.
    const QString key = u"test-speech-key"_s;

    void SetUp() override
    {
        // The key has to be known to the service before a client connects with it, otherwise the
        // service answers with a refusal.
        service.acceptKey(key);
        client = makeClient(service.url());
    }

    std::shared_ptr<RealtimeTranscribing> makeClient(const QUrl &endpoint)
    {
        // The factory returns a callable, and the trailing parentheses call it at once to make the
        // client. The clock goes in as a pointer, so it must outlive the client.
        auto made = SonioxRealtimeClient::factory(
            endpoint, {SpeechServiceEmulator::clientConfiguration(), &clock})();
        // A client that connects without prepare() drops the terms and the target language set
        // before, so connectReady relies on this call.
        made->prepare();
        // The connection has no receiver object, so it lasts as long as the client that sends the
        // signal.
        QObject::connect(made.get(), &RealtimeTranscribing::transcriptChanged,
            [this](const QString &text) { transcripts.append(text); });
        QObject::connect(made.get(), &RealtimeTranscribing::failed,
            [this](const QString &text) { errors.append(text); });
        return made;
    }

    // Connects and waits until the client may stream. Both calls return an error if there is one,
    // so false means success. A failing ASSERT leaves only this helper, and the calling test goes
    // on.
    void connectReady(const QStringList &terms = {}, std::optional<QString> target = {})
    {
        // Terms and target travel in the start request, the first frame on the connection, so they
        // are set before connecting.
        client->setContextTerms(terms);
        client->setTranslationTargetLanguage(std::move(target));
        ASSERT_FALSE(client->connect(key));
        ASSERT_FALSE(runTask(client->waitUntilReady({})));
    }

    EmulatedConnection connection()
    {
        // The result is a copy of the newest connection as it stands now. A caller waiting for a
        // change, such as isOpen turning false, has to call this again each time.
        EXPECT_TRUE(processEventsUntil([this] { return !service.connections().empty(); }));
        return service.connections().back();
    }

    // Processes events until the newest connection has received `count` frames.
    EmulatedConnection awaitFrames(std::size_t count)
    {
        // The start request counts as the first frame, so awaitFrames(2) waits for one chunk after
        // it. More frames than asked for may have arrived, hence the comparison with >=.
        EXPECT_TRUE(processEventsUntil([&] {
            const auto all = service.connections();
            return !all.empty() && all.back().frames.size() >= count;
        }));
        return service.connections().back();
    }

    void awaitTranscripts(qsizetype count)
    {
        // Counts all the texts in the list, including those of an earlier client unless the test
        // cleared it.
        EXPECT_TRUE(processEventsUntil([&] { return transcripts.size() >= count; }));
    }

    using FinishResult = Result<RealtimeTranscript, Failure<RealtimeTranscriptionError>>;

    static std::optional<RealtimeTranscriptionError> errorOf(const FinishResult &result)
    {
        // Success and cancellation both give nullopt, so comparing the outcome with an expected
        // error fails for either of them.
        if (result || isCancellation(result.error()))
            return std::nullopt;
        return std::get<RealtimeTranscriptionError>(result.error());
    }

    // Declared before the client and therefore destroyed after it, since the client is given its
    // address.
    ManualClock clock;
    SpeechServiceEmulator service;
    std::shared_ptr<RealtimeTranscribing> client;
    QStringList transcripts;
    QStringList errors;
};

TEST_F(SonioxRealtimeClientTest, SendsTheKeyWithTheConnectionAndInTheStartRequest)
{
    connectReady({u"Quillo"_s}, u"de"_s);
    const EmulatedConnection opened = awaitFrames(1);
    // The key is compared inside EXPECT_TRUE, so a failure prints the expression and not the two
    // values.
    EXPECT_TRUE(opened.authorization == "Bearer " + key.toUtf8());
    ASSERT_TRUE(opened.startRequest);
    EXPECT_TRUE(opened.startRequest->at("api_key") == key.toStdString());
    EXPECT_EQ(opened.startRequest->at("context"), (nlohmann::json {{"terms", {"Quillo"}}}));
    EXPECT_EQ(opened.startRequest->at("translation"),
        (nlohmann::json {{"type", "one_way"}, {"target_language", "de"}}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SonioxRealtimeClientTest, StreamsQueuedAudioFirstAndEndsWithSilenceFinalizeAndClose)
{
    // The provisional " wor" is replaced, not extended, by the final " world": the text goes from
    // "Hello wor" to "Hello world".
    service.script.repliesAfterStart
        = {reply({word("Hello", true), word(" wor", false)}), reply({word(" world", true)})};
    // These two chunks are appended before there is a connection. They wait in the queue and must
    // follow the start request, ahead of the third chunk.
    client->append(chunk(1));
    client->append(chunk(2, 1365));
    connectReady();
    client->append(chunk(3));
    // The start request and three chunks: all audio has arrived before finish begins.
    awaitFrames(4);

    RunningTask finishing(client->finish({}));
    const FinishResult &result = finishing.wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), (RealtimeTranscript {u"Hello world"_s, std::nullopt}));

    // The test does not call close(), yet the connection ends after a successful finish.
    EXPECT_TRUE(processEventsUntil([this] { return !connection().isOpen; }));
    const EmulatedConnection done = connection();
    // One start request, three chunks, the silence, the finalize request and the empty end message
    // make seven.
    ASSERT_EQ(done.frames.size(), 7u);
    EXPECT_EQ(done.frames[1].data, chunk(1));
    // The odd size shows that each append keeps its own frame and is not merged or padded to 3200
    // bytes.
    EXPECT_EQ(done.frames[2].data, chunk(2, 1365));
    EXPECT_EQ(done.frames[3].data, chunk(3));
    EXPECT_EQ(done.frames[4].kind, EmulatedFrame::Kind::binary);
    EXPECT_EQ(done.frames[4].data, QByteArray(6400, '\0'));
    EXPECT_TRUE(isText(done.frames[5], R"({"type":"finalize"})"));
    EXPECT_TRUE(isText(done.frames[6], ""));
    // 1000 is the WebSocket status for a normal closure.
    EXPECT_EQ(done.closeCode, 1000);
    EXPECT_EQ(done.closeFrames, 1);
    // The live text as it grew, one call per reply with tokens, without markers.
    EXPECT_EQ(transcripts.first(), u"Hello wor"_s);
    EXPECT_EQ(transcripts.last(), u"Hello world"_s);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SonioxRealtimeClientTest, QueueHoldsTwentySecondsAndFailsOnceBeyond)
{
    // 200 chunks of 3200 bytes make 640000, which fills the queue exactly and is still accepted.
    for (int i = 0; i < 200; ++i)
        client->append(chunk(i, 3200));
    EXPECT_TRUE(errors.isEmpty());
    // One byte too many is enough to fail. The chunk after it must not raise a second error.
    client->append(QByteArray(1, '\x01'));
    client->append(chunk(201));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), L10n::string(u"error.soniox.timeout"));

    // The overflow sticks: connecting later returns the same error directly, without another
    // failed signal and without opening a connection.
    const auto refused = client->connect(key);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, RealtimeTranscriptionError(SonioxClientError::audioBufferExceeded()));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(service.connections().empty());
}

TEST_F(SonioxRealtimeClientTest, AServiceThatStopsReadingFailsTheClientOnceAtTheLimit)
{
    MisbehavingSpeechService stalled(MisbehavingSpeechService::Conduct::stopReadingAfterUpgrade);
    client = makeClient(stalled.url());
    ASSERT_FALSE(client->connect(key));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));

    // Each chunk gets its chance to leave before the next, as with a microphone.
    QByteArray accepted;
    // The second condition ends the loop at ten times the limit should the client never report a
    // failure.
    for (int i = 0; errors.isEmpty() && accepted.size() < 10 * queueLimit; ++i) {
        client->append(chunk(i));
        // The chunk that causes the failure is left out, since the client refused it. So accepted
        // is what the service has to receive in the end.
        if (errors.isEmpty())
            accepted += chunk(i);
        // Lets the socket hand data to the kernel. Without it the chunks would just pile up in the
        // client.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(errors, QStringList {L10n::string(u"error.soniox.timeout")});
    // Beyond the limit, only what the kernels hold between the two ends was taken.
    EXPECT_GT(accepted.size(), queueLimit);
    // With a limit of 640000 and an allowance of 320000, the failure has to come before 960000
    // bytes were accepted.
    EXPECT_LT(accepted.size(), queueLimit + kernelAllowance);

    for (int i = 0; i < 10; ++i) {
        // Audio offered after the failure must be dropped; the comparison with accepted further
        // down would show it.
        client->append(chunk(100000 + i));
        QCoreApplication::processEvents();
    }
    // Finish returns the earlier failure instead of starting a new exchange, and the signal is not
    // repeated.
    const FinishResult result = runTask(client->finish({}));
    EXPECT_EQ(
        errorOf(result), RealtimeTranscriptionError(SonioxClientError::audioBufferExceeded()));
    EXPECT_EQ(errors.size(), 1);

    // The failed finish closed the client. Once the service reads again, everything appended
    // before the failure arrives and nothing after it, then the close.
    stalled.resumeReading();
    EXPECT_TRUE(processEventsUntil([&] { return !stalled.isOpen(); }));
    const std::vector<ClientFrame> frames = stalled.frames();
    EXPECT_EQ(binaryPayloads(frames), accepted);
    ASSERT_FALSE(frames.empty());
    // Opcode 0x8 is the WebSocket close frame. Being last, it shows that the pending audio went
    // out before it.
    EXPECT_EQ(frames.back().opcode, 0x8);
}

// The service closes after its last result. The client's answer waits behind the audio that the
// network has not taken yet; closing the client must not throw it away.
TEST_F(SonioxRealtimeClientTest, AnswersTheServiceClosingFirstWithANormalClosure)
{
    MisbehavingSpeechService service(MisbehavingSpeechService::Conduct::stopReadingAfterUpgrade);
    client = makeClient(service.url());
    ASSERT_FALSE(client->connect(key));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));
    // More than the kernels take: the rest waits in the client.
    for (int i = 0; i < 150; ++i) {
        // 150 chunks are 480000 bytes. The kernels take at most 320000, so at least 160000 are
        // still in the client when the service closes.
        client->append(chunk(i));
        QCoreApplication::processEvents();
    }

    service.closeFirst(R"({"tokens":[{"text":"Hello","is_final":true},)"
                       R"({"text":"<fin>","is_final":true}],"finished":true})");
    // A transcript proves that the client has read the service's result. The extra round of events
    // after it gives the client a chance to handle the close that follows, before close() is
    // called.
    ASSERT_TRUE(processEventsUntil([&] { return !transcripts.isEmpty(); }));
    QCoreApplication::processEvents();
    client->close();

    service.resumeReading();
    EXPECT_TRUE(processEventsUntil([&] { return !service.isOpen(); }));
    const std::vector<ClientFrame> frames = service.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().opcode, 0x8);
    // A close payload begins with the status code in big-endian order: 0x03e8 is 1000. Two bytes
    // in all means that no reason text is attached.
    EXPECT_EQ(frames.back().payload, QByteArray::fromHex("03e8"));
}

// The client closes first, and the service's last result and its close arrive just after: the
// client reads them before it ends the connection, so the service records a normal closure.
TEST_F(SonioxRealtimeClientTest, ReadsTheServicesLastWordsAfterClosingFirst)
{
    MisbehavingSpeechService service(MisbehavingSpeechService::Conduct::answerCloseLate);
    client = makeClient(service.url());
    ASSERT_FALSE(client->connect(key));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));
    client->append(chunk(1));
    // The start request and the chunk have arrived, so the close frame is the third one.
    ASSERT_TRUE(processEventsUntil([&] { return service.frames().size() >= 2; }));

    client->close();
    // The service has a close code only once the closing is settled, so this waits for that and
    // not just for the client's frame.
    ASSERT_TRUE(processEventsUntil([&] { return service.closeCode().has_value(); }));
    EXPECT_EQ(service.closeCode(), 1000);
    const std::vector<ClientFrame> frames = service.frames();
    EXPECT_EQ(binaryPayloads(frames), chunk(1));
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[2].opcode, 0x8);
}

// After its close frame a client sends nothing more: whoever closes first, the service receives
// exactly one close frame, and the client ends the connection once the service's close arrived.
TEST_F(SonioxRealtimeClientTest, SendsExactlyOneCloseFrameHoweverTheStreamEnds)
{
    struct Case
    {
        const char *label;
        SpeechServiceEmulator::Conduct conduct;
        // Brings the stream to its end in the way the label says. It stays empty where the failure
        // handler does the closing.
        std::function<void(RealtimeTranscribing &)> end;
        // Closes the client as soon as it reports its failure, from inside that report.
        bool closeOnFailure = false;
    };
    const Case cases[] = {
        {"closed after finishing", SpeechServiceEmulator::Conduct::answer,
            [](RealtimeTranscribing &client) {
                ASSERT_TRUE(runTask(client.finish({})));
                client.close();
            }},
        {"closed while streaming", SpeechServiceEmulator::Conduct::answer,
            [](RealtimeTranscribing &client) { client.close(); }},
        {"closed after the service closed", SpeechServiceEmulator::Conduct::sendError,
            [this](RealtimeTranscribing &client) {
                // The failure is reported first; the round of events after it lets the service's
                // close be handled too, so that close() comes last.
                ASSERT_TRUE(processEventsUntil([this] { return !errors.isEmpty(); }));
                QCoreApplication::processEvents();
                client.close();
            }},
        {"closed when the service's error arrives", SpeechServiceEmulator::Conduct::sendError,
            [](RealtimeTranscribing &) {}, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        errors.clear();
        service.script.conduct = test.conduct;
        service.script.spokenWords = {u"One"_s, u"close"_s};
        client = makeClient(service.url());
        if (test.closeOnFailure) {
            // The handler holds a plain pointer. A shared one would be stored in the client's own
            // connection and keep the client alive. With the client as context, the handler goes
            // away together with it.
            QObject::connect(client.get(), &RealtimeTranscribing::failed, client.get(),
                [client = client.get()] { client->close(); });
        }
        connectReady();
        client->append(chunk(1, 16000));
        // The start request has arrived, so the service can act on its script. The audio may still
        // be on its way.
        awaitFrames(1);
        test.end(*client);

        ASSERT_TRUE(processEventsUntil([this] { return !connection().isOpen; }));
        // The service must see the client end the connection, even where the service was the first
        // to send a close.
        EXPECT_FALSE(connection().endedByService);
        EXPECT_EQ(connection().closeFrames, 1);
        EXPECT_EQ(connection().closeCode, 1000);
    }
}

TEST_F(SonioxRealtimeClientTest, FinishSendsSilenceOnlyWhenTheAudioLeftWithinTheFlushWait)
{
    // More than the kernels take and less than the limit: most of it waits in the client.
    constexpr int chunkCount = 150;
    // 480000 bytes lie between the 320000 the kernels take and the 640000 limit: some audio is
    // held back, yet nothing overflows.
    static_assert(chunkCount * 3200 > kernelAllowance && chunkCount * 3200 < queueLimit);
    QByteArray audio;
    for (int i = 0; i < chunkCount; ++i)
        audio += chunk(i);

    for (const bool readsInTime : {true, false}) {
        SCOPED_TRACE(readsInTime ? "service reads again in time" : "service reads again late");
        MisbehavingSpeechService stalled(
            MisbehavingSpeechService::Conduct::stopReadingAfterUpgrade);
        client = makeClient(stalled.url());
        ASSERT_FALSE(client->connect(key));
        ASSERT_FALSE(runTask(client->waitUntilReady({})));
        for (int i = 0; i < chunkCount; ++i) {
            client->append(chunk(i));
            QCoreApplication::processEvents();
        }

        // Finish has to be running before the clock moves, because the flush wait is measured from
        // there.
        RunningTask finishing(client->finish({}));
        clock.advance(SonioxRealtimeClient::flushWait - 1ms);
        QCoreApplication::processEvents();
        // The last millisecond uses up the flush wait while audio is still held back, so the
        // client gives up on the silence but still sends the rest.
        if (!readsInTime)
            clock.advance(1ms);
        stalled.resumeReading();
        // Silence, finalize request and empty end message when the audio left in time; without the
        // silence just the last two.
        const std::size_t endMessages = readsInTime ? 3 : 2;
        // 1 + 150 + 3 = 154 frames in time, 153 when late. Counting back from this number finds
        // the last two messages in both rounds.
        const std::size_t expected = 1 + chunkCount + endMessages;
        EXPECT_TRUE(processEventsUntil([&] { return stalled.frames().size() >= expected; }));

        // The service never answers the finalize request.
        clock.advance(SonioxRealtimeClient::resultWait);
        EXPECT_EQ(
            errorOf(finishing.wait()), RealtimeTranscriptionError(SonioxClientError::timedOut()));
        const std::vector<ClientFrame> frames = stalled.frames();
        ASSERT_GE(frames.size(), expected);
        EXPECT_EQ(binaryPayloads(frames),
            readsInTime ? audio + QByteArray(SonioxRealtimeClient::trailingSilenceBytes, '\0')
                        : audio);
        EXPECT_EQ(frames[expected - 2].payload, R"({"type":"finalize"})");
        EXPECT_EQ(frames[expected - 1].payload, "");
        // A finish that times out reports it through its result alone, not through the failed
        // signal.
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(SonioxRealtimeClientTest, TranslationWaitsForTheEndOfTheStreamEvenAfterFin)
{
    for (const bool serviceFinishes : {true, false}) {
        SCOPED_TRACE(serviceFinishes ? "finished" : "never finished");
        client = makeClient(service.url());
        transcripts.clear();
        service.script.answerEndOfAudio = serviceFinishes;
        // Tokens marked "original" form the transcript and those marked "translation" the
        // translated text. The provisional " there" still counts at the end, which gives "Hello
        // there".
        service.script.repliesAfterStart = {reply({word("Hallo", true, "original"),
            word("Hello", true, "translation"), word(" there", false, "translation")})};
        connectReady({}, u"en"_s);
        awaitTranscripts(1);

        RunningTask finishing(client->finish({}));
        // The fin marker of the finalize request, and, when the service finishes, its end.
        awaitTranscripts(2);
        if (serviceFinishes) {
            const FinishResult &result = finishing.wait();
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value(),
                (RealtimeTranscript {u"Hallo"_s, std::optional<QString>(u"Hello there"_s)}));
            continue;
        }
        // At 4.9 seconds finish must still be waiting, and at 5 seconds it must be over. The fin
        // marker has already arrived, so it alone does not complete a translation.
        clock.advance(4900ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(finishing.isFinished());
        clock.advance(100ms);
        const FinishResult &result = finishing.wait();
        // The text received so far does not save the finish: a translation whose stream has no end
        // is a timeout, unlike plain dictation.
        EXPECT_EQ(errorOf(result), RealtimeTranscriptionError(SonioxClientError::timedOut()));
    }
}

TEST_F(SonioxRealtimeClientTest, DictationWithoutFinReturnsItsTextAfterTheWaitOrTimesOut)
{
    // With neither the finalize request nor the end of audio answered, only the wait can end the
    // finish.
    service.script.answerFinalize = false;
    service.script.answerEndOfAudio = false;
    for (const bool heardText : {true, false}) {
        SCOPED_TRACE(heardText ? "text" : "nothing");
        client = makeClient(service.url());
        transcripts.clear();
        service.script.repliesAfterStart.clear();
        if (heardText)
            service.script.repliesAfterStart = {reply({word(" Provisional<end>", false)})};
        connectReady();
        if (heardText)
            awaitTranscripts(1);
        awaitFrames(1);

        RunningTask finishing(client->finish({}));
        // Start request, silence, finalize request and end message. Once all four are there, the
        // client is waiting for the result and the clock may move.
        awaitFrames(4);
        clock.advance(4900ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(finishing.isFinished());
        clock.advance(100ms);
        const FinishResult &result = finishing.wait();
        // Provisional text is better than none, so it is returned when the wait runs out. The live
        // text keeps its leading space, the result is trimmed, and the <end> marker appears in
        // neither.
        if (heardText) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.value().transcript, u"Provisional"_s);
            EXPECT_EQ(transcripts.first(), u" Provisional"_s);
        } else {
            EXPECT_EQ(errorOf(result), RealtimeTranscriptionError(SonioxClientError::timedOut()));
        }
    }
}

TEST_F(SonioxRealtimeClientTest, ServiceErrorsFailTheClientWithTheirRequestID)
{
    struct Case
    {
        const char *label;
        nlohmann::json error;
        QString shown;
    };
    // A request ID selects the text that names it. A missing or empty one leads to the general
    // text, and an error without a code is still recognised by its message.
    const Case cases[] = {
        {"request id",
            {{"error_code", 503}, {"error_type", "x"}, {"error_message", "m"},
                {"request_id", "abc"}},
            L10n::format(u"error.soniox.server_with_request_id", {u"abc"_s})},
        {"no request id", {{"error_code", 400}}, L10n::string(u"error.soniox.rejected")},
        {"message only", {{"error_message", "m"}, {"request_id", ""}},
            L10n::string(u"error.soniox.rejected")},
    };
    service.script.conduct = SpeechServiceEmulator::Conduct::sendError;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        errors.clear();
        service.script.error = test.error;
        client = makeClient(service.url());
        connectReady();
        EXPECT_TRUE(processEventsUntil([this] { return !errors.isEmpty(); }));
        EXPECT_EQ(errors, QStringList {test.shown});

        // After the failure, finish hands back the same error and does not emit failed again.
        const FinishResult result = runTask(client->finish({}));
        const auto error = errorOf(result);
        ASSERT_TRUE(error);
        EXPECT_EQ(localizedDescription(*error), test.shown);
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(SonioxRealtimeClientTest, BrokenConnectionsFailWithTheWebsocketError)
{
    // A dropped connection, and a reply that cannot be read.
    for (const bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "unreadable");
        errors.clear();
        client = makeClient(service.url());
        service.script.conduct
            = drop ? SpeechServiceEmulator::Conduct::drop : SpeechServiceEmulator::Conduct::answer;
        service.script.repliesAfterStart.clear();
        // The token has no is_final field, so the reply is valid JSON that the client cannot use.
        if (!drop)
            service.script.repliesAfterStart = {{{"tokens", {{{"text", "no finality"}}}}}};
        connectReady();
        EXPECT_TRUE(processEventsUntil([this] { return !errors.isEmpty(); }));
        const FinishResult result = runTask(client->finish({}));
        const auto error = errorOf(result);
        ASSERT_TRUE(error);
        // A dropped connection keeps the error of the socket, while an unusable reply becomes the
        // fixed invalidResponse error.
        if (drop)
            EXPECT_TRUE(std::holds_alternative<RealtimeConnectionError>(*error));
        else
            EXPECT_EQ(*error, RealtimeTranscriptionError(SonioxClientError::invalidResponse()));
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(SonioxRealtimeClientTest, RefusedConnectionsFailTheReadyWait)
{
    struct Case
    {
        const char *label;
        QString key;
        bool trusted;
    };
    // A key the service never issued is refused with an error object; a service whose
    // certificate is not trusted is never reached.
    const Case cases[] = {{"unknown key", u"unknown-key"_s, true}, {"untrusted", key, false}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        errors.clear();
        // Built without makeClient, because the TLS configuration differs: the default one does
        // not accept the emulator's certificate.
        auto refusedClient = SonioxRealtimeClient::factory(service.url(),
            {test.trusted ? SpeechServiceEmulator::clientConfiguration()
                          : QSslConfiguration::defaultConfiguration(),
                &clock})();
        refusedClient->prepare();
        QObject::connect(refusedClient.get(), &RealtimeTranscribing::failed,
            [this](const QString &text) { errors.append(text); });
        // Connecting only starts the attempt, so it reports no error in either case. The refusal
        // shows up later.
        ASSERT_FALSE(refusedClient->connect(test.key));
        const auto ready = runTask(refusedClient->waitUntilReady({}));
        if (test.trusted) {
            // The upgrade succeeds; the refusal arrives as the service's error reply.
            ASSERT_FALSE(ready);
            EXPECT_TRUE(processEventsUntil([this] { return !errors.isEmpty(); }));
            EXPECT_EQ(errors.first(),
                L10n::format(u"error.soniox.server_with_request_id", {u"emulator-refusal"_s}));
        } else {
            ASSERT_TRUE(ready);
            ASSERT_FALSE(isCancellation(*ready));
            EXPECT_TRUE(std::holds_alternative<RealtimeConnectionError>(
                std::get<RealtimeTranscriptionError>(*ready)));
        }
    }
}

TEST_F(SonioxRealtimeClientTest, AServiceThatNeverAnswersTheUpgradeTimesTheConnectionOut)
{
    using Conduct = MisbehavingSpeechService::Conduct;
    for (const Conduct conduct : {Conduct::staySilent, Conduct::ignoreUpgrade}) {
        SCOPED_TRACE(conduct == Conduct::staySilent ? "silent from the start" : "silent upgrade");
        MisbehavingSpeechService silent(conduct);
        client = makeClient(silent.url());
        ASSERT_FALSE(client->connect(key));
        RunningTask ready(client->waitUntilReady({}));
        // The clock may move only once the attempt is under way: an open connection is enough for
        // the silent service, while the other one must have received the upgrade request.
        EXPECT_TRUE(processEventsUntil([&] {
            return conduct == Conduct::staySilent ? silent.isOpen()
                                                  : !silent.upgradeRequest().isEmpty();
        }));

        // One millisecond short of the limit nothing may have ended; the next one ends it.
        clock.advance(SonioxRealtimeClient::connectTimeout - 1ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(ready.isFinished());
        clock.advance(1ms);
        const auto &failure = ready.wait();
        ASSERT_TRUE(failure);
        ASSERT_FALSE(isCancellation(*failure));
        EXPECT_EQ(std::get<RealtimeTranscriptionError>(*failure),
            RealtimeTranscriptionError(SonioxClientError::timedOut()));
        // The attempt is given up, not left waiting.
        EXPECT_TRUE(processEventsUntil([&] { return !silent.isOpen(); }));
        // A failure before the client is ready is returned by the wait and not signalled as well.
        EXPECT_TRUE(errors.isEmpty());
    }
}

TEST_F(SonioxRealtimeClientTest, ARefusedUpgradeOrAnUnreachableServiceShowsTheServiceErrorText)
{
    MisbehavingSpeechService refusing(MisbehavingSpeechService::Conduct::refuseUpgrade);
    QTcpServer closed;
    // Port 0 lets the system pick a free port. It is read while the server listens, since
    // serverPort() gives 0 afterwards, and closing the server then leaves an address where nothing
    // answers.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl unreachable(u"wss://127.0.0.1:%1/transcribe-websocket"_s.arg(closed.serverPort()));
    closed.close();

    struct Case
    {
        const char *label;
        QUrl endpoint;
        SonioxClientError expected;
        QString shown;
    };
    const QString rejected = L10n::string(u"error.soniox.rejected");
    const Case cases[] = {
        {"upgrade refused with 401", refusing.url(),
            SonioxClientError::server(std::nullopt, rejected, std::nullopt), rejected},
        {"nothing listening", unreachable, SonioxClientError::notConnected(),
            L10n::string(u"error.soniox.not_connected")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.label);
        client = makeClient(test.endpoint);
        ASSERT_FALSE(client->connect(key));
        const auto failure = runTask(client->waitUntilReady({}));
        ASSERT_TRUE(failure);
        ASSERT_FALSE(isCancellation(*failure));
        const auto &error = std::get<RealtimeTranscriptionError>(*failure);
        EXPECT_EQ(error, RealtimeTranscriptionError(test.expected));
        EXPECT_EQ(localizedDescription(error), test.shown);
    }
    // The refusal answered an upgrade request that carried the key.
    EXPECT_TRUE(refusing.upgradeRequest().contains("\r\nAuthorization: Bearer " + key.toUtf8()));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SonioxRealtimeClientTest, MisuseIsRefusedWithoutTouchingTheConnection)
{
    // Nothing is connected yet, so both calls must fail at once instead of waiting.
    const FinishResult early = runTask(client->finish({}));
    EXPECT_EQ(errorOf(early), RealtimeTranscriptionError(SonioxClientError::notConnected()));
    const auto notConnected = runTask(client->waitUntilReady({}));
    ASSERT_TRUE(notConnected);
    EXPECT_EQ(std::get<RealtimeTranscriptionError>(*notConnected),
        RealtimeTranscriptionError(SonioxClientError::notConnected()));

    // The refused calls leave no trace: the same client can still connect.
    connectReady();
    // A second connect is refused while the first connection stays in use, which the chunk and the
    // single open connection below confirm.
    EXPECT_EQ(
        client->connect(key), RealtimeTranscriptionError(SonioxClientError::invalidResponse()));
    client->append(chunk(1));
    EXPECT_EQ(awaitFrames(2).frames[1].data, chunk(1));
    EXPECT_EQ(service.connections().size(), 1u);
    EXPECT_TRUE(service.connections().back().isOpen);
}

TEST_F(SonioxRealtimeClientTest, ConnectWithoutPrepareForgetsEarlierTermsAndTarget)
{
    // Made directly from the factory, because makeClient would call prepare().
    client = SonioxRealtimeClient::factory(
        service.url(), {SpeechServiceEmulator::clientConfiguration(), &clock})();
    client->setContextTerms({u"Quillo"_s});
    client->setTranslationTargetLanguage(u"de"_s);
    ASSERT_FALSE(client->connect(key));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));
    const EmulatedConnection opened = awaitFrames(1);
    ASSERT_TRUE(opened.startRequest);
    // The fields are absent from the request, not present with empty values.
    EXPECT_FALSE(opened.startRequest->contains("context"));
    EXPECT_FALSE(opened.startRequest->contains("translation"));
}

TEST_F(SonioxRealtimeClientTest, AfterCloseNothingReachesTheHandlers)
{
    connectReady();
    awaitFrames(1);
    client->close();
    // A repeated close must change nothing.
    client->close();
    // A late reply and a dropped connection both come after close(), and neither may reach the
    // lists as text or as an error.
    service.send(reply({word("late", true)}));
    service.dropConnection();
    EXPECT_TRUE(processEventsUntil([this] { return !connection().isOpen; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(transcripts.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // Audio appended after closing is discarded, so the service has none.
    client->append(chunk(1));
    EXPECT_EQ(connection().audio(), QByteArray());
}

TEST_F(SonioxRealtimeClientTest, CancellingFinishEndsItWithoutClosing)
{
    service.script.answerFinalize = false;
    service.script.answerEndOfAudio = false;
    connectReady();
    std::stop_source stop;
    RunningTask finishing(client->finish(stop.get_token()));
    // All four frames are out, so the cancellation meets finish while it waits for the result.
    awaitFrames(4);
    stop.request_stop();
    const FinishResult &result = finishing.wait();
    ASSERT_FALSE(result);
    // The result is a failure that holds a cancellation and no transcription error.
    EXPECT_TRUE(isCancellation(result.error()));
    QCoreApplication::processEvents();
    // Cancelling gives up the waiting only; whoever cancels still has to close the client.
    EXPECT_TRUE(connection().isOpen);
}

// Qt's messages while it is installed, as the program's log would show them.
class QtMessageRecorder
{
public:
    // The new handler is in place before the list is cleared, so the list starts empty for this
    // recorder.
    QtMessageRecorder() : previous(qInstallMessageHandler(&record)) { recorded().clear(); }
    // Puts the earlier handler back. The list is static and outlives the recorder until the next
    // one clears it.
    ~QtMessageRecorder() { qInstallMessageHandler(previous); }
    // A copy would put the earlier handler back a second time, perhaps over one installed since.
    QtMessageRecorder(const QtMessageRecorder &) = delete;
    QtMessageRecorder &operator=(const QtMessageRecorder &) = delete;

    static QStringList &recorded()
    {
        // Qt takes a plain function as handler, which has no object to store into, so the list is
        // shared and static.
        static QStringList messages;
        return messages;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        // The message is not passed on to the earlier handler, so it is only recorded.
        recorded().append(message);
    }

    QtMessageHandler previous;
};

// Quitting while the service has not answered the client's close: the connection is dropped as
// the application's event loop ends, while the application object still exists. Dropped from
// inside the application object's destruction, Qt found nothing to connect its socket's
// notifications to and said so.
TEST_F(SonioxRealtimeClientTest, AClosingHandshakeUnderWayEndsWithTheApplicationsEventLoop)
{
    MisbehavingSpeechService silent(MisbehavingSpeechService::Conduct::stopReadingAfterUpgrade);
    client = makeClient(silent.url());
    ASSERT_FALSE(client->connect(key));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));
    // Installed after the connection is ready, so the list covers the closing and the end of the
    // event loop.
    const QtMessageRecorder messages;
    client->close();
    QCoreApplication::processEvents();
    // The service reads nothing: the handshake waits for its close.
    const QPointer<QWebSocket> closing = qApp->findChild<QWebSocket *>();
    ASSERT_TRUE(closing);

    // Quitting has no effect before the loop runs, so it is queued and happens as soon as exec()
    // starts.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    EXPECT_FALSE(closing) << "the handshake outlived the event loop";
    EXPECT_EQ(qApp->findChildren<QWebSocket *>().size(), 0);
    EXPECT_EQ(QtMessageRecorder::recorded(), QStringList());
}

TEST(SonioxRealtimeEndpointTest, AcceptsOnlySecureTranscriptionURLs)
{
    const QString name = u"QUILLO_SPEECH_WEBSOCKET_URL"_s;
    const QUrl fallback = SonioxRealtimeClient::defaultEndpoint();
    EXPECT_EQ(fallback, QUrl(u"wss://stt-rt.soniox.com/transcribe-websocket"_s));
    // Surrounding white space is removed, and scheme and host compare in lower case. Another
    // scheme or path, a trailing slash, user information (even an empty one before the @), a
    // query, a fragment or a missing host each lead back to the default.
    const std::pair<QString, QUrl> cases[] = {
        {u" wss://127.0.0.1:4431/transcribe-websocket\n"_s,
            QUrl(u"wss://127.0.0.1:4431/transcribe-websocket"_s)},
        {u"WSS://Speech.Example/transcribe-websocket"_s,
            QUrl(u"wss://speech.example/transcribe-websocket"_s)},
        {u"ws://127.0.0.1/transcribe-websocket"_s, fallback},
        {u"https://127.0.0.1/transcribe-websocket"_s, fallback},
        {u"wss://127.0.0.1/transcribe-websocket/"_s, fallback},
        {u"wss://127.0.0.1/"_s, fallback},
        {u"wss://user@127.0.0.1/transcribe-websocket"_s, fallback},
        {u"wss://@127.0.0.1/transcribe-websocket"_s, fallback},
        {u"wss://127.0.0.1/transcribe-websocket?x=1"_s, fallback},
        {u"wss://127.0.0.1/transcribe-websocket#f"_s, fallback},
        {u"wss:///transcribe-websocket"_s, fallback},
        {u""_s, fallback},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(SonioxRealtimeClient::resolveEndpoint({{name, value}}), expected);
    }
    // Without the variable the result is the same as with an empty value.
    EXPECT_EQ(SonioxRealtimeClient::resolveEndpoint({}), fallback);
}

} // namespace
