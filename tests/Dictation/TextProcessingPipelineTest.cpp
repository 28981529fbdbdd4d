/*
 * Checks how TextProcessingPipeline chooses between finishing a transcript locally and sending it
 * to the client for a rewrite, and what comes back in either case. The fixture's process() runs
 * the coroutine to its end against a fake client with scripted replies, while the cancellation
 * test holds a running task so it can stop in the middle of a request. A missing account and a
 * cancellation end as errors; a failed rewrite still ends as a value, with the transcript as its
 * text and the cause beside it.
 */
#include "Dictation/TextProcessingPipeline.h"

#include "Fakes/FakeTextProcessingClient.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Outcome = Result<TextProcessingResult, TextProcessingPipeline::Failure>;

// The target language is set even when translation is off, so the expected results also show that
// it is reported for translations and left empty otherwise.
TextProcessingConfiguration configuration(
    WritingStyle style, bool translation = false, bool removePeriod = false)
{
    return {std::move(style), translation, TranslationTargetLanguage::german, removePeriod};
}

class TextProcessingPipelineTest : public ::testing::Test
{
protected:
    Outcome process(const QString &transcript, const TextProcessingConfiguration &configuration,
        std::optional<QString> token = u"account-token"_s)
    {
        // Returns after the task has finished, so a request needs its reply scripted beforehand;
        // without one the fake keeps it waiting, which the cancellation test relies on.
        return runTask(pipeline.processTranscript(
            transcript, configuration, std::move(token), sessionID, stop.get_token()));
    }

    std::shared_ptr<FakeTextProcessingClient> client = std::make_shared<FakeTextProcessingClient>();
    TextProcessingPipeline pipeline {client};
    QUuid sessionID = QUuid::createUuid();
    std::stop_source stop;
};

// The text is trimmed, then one final stop goes, Latin or Chinese, unless another stop stands
// before it or nothing would be left. "word ." loses the stop and then the space it exposes,
// giving "word"; "Wait..." and "." stay whole.
TEST(TextProcessingPipelineFinalizeTest, RemovesOneTrailingStopOnlyWhenAsked)
{
    struct Case
    {
        const char *text;
        bool removePeriod;
        const char *expected;
    };
    const Case cases[] = {
        {"  Hello world.  ", false, "Hello world."},
        {"Hello world.", true, "Hello world"},
        {"Wait...", true, "Wait..."},
        {"你好。", true, "你好"},
        {"word .", true, "word"},
        {".", true, "."},
        {"Done.。", true, "Done.。"},
        {"No stop", true, "No stop"},
        {"   ", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextProcessingPipeline::finalizeText(QString::fromUtf8(c.text), c.removePeriod),
            QString::fromUtf8(c.expected));
    }
}

// None of these rows may reach the client. Translation wins over the deep style here and needs no
// rewrite, yet its text is still finalized: " Guten Tag. " becomes "Guten Tag". A blank transcript
// ends as an empty success even with an account.
TEST_F(TextProcessingPipelineTest, StaysLocalForATranslationTheDirectStyleAndAnEmptyTranscript)
{
    struct Case
    {
        const char *name;
        QString transcript;
        TextProcessingConfiguration configuration;
        std::optional<QString> token;
        TextProcessingResult expected;
    };
    const Case cases[] = {
        {"translation without a token", u" Guten Tag. "_s,
            configuration(WritingStyle::deep(), true, true), std::nullopt,
            {u"Guten Tag"_s,
                {TextProcessingOperation::translation, TranslationTargetLanguage::german,
                    TextProcessingOutcome::success},
                std::nullopt}},
        {"direct style without a token", u"Hello."_s, configuration(WritingStyle::direct()),
            std::nullopt,
            {u"Hello."_s,
                {TextProcessingOperation::original, std::nullopt, TextProcessingOutcome::success},
                std::nullopt}},
        {"spaces only with the deep style", u"   "_s, configuration(WritingStyle::deep()),
            u"account-token"_s,
            {QString(),
                {TextProcessingOperation::cleanup, std::nullopt, TextProcessingOutcome::success},
                std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = process(c.transcript, c.configuration, c.token);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome.value(), c.expected);
    }
    EXPECT_TRUE(client->requests.empty());
}

TEST_F(TextProcessingPipelineTest, ARewriteNeedsTheAccountAndSendsTheTrimmedTranscript)
{
    // A token of spaces counts as no account, just like an absent one, and the result is an error
    // rather than a fallback.
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional(u" "_s)}) {
        const auto outcome = process(u"hello"_s, configuration(WritingStyle::correction()), token);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(),
            TextProcessingPipeline::Failure(CloudTextProcessingError::missingAccount));
    }
    EXPECT_TRUE(client->requests.empty());

    client->scriptedReplies.push_back(u"  Hello, world.  "_s);
    const auto outcome
        = process(u"  hello world  "_s, configuration(WritingStyle::correction(), false, true));
    ASSERT_TRUE(outcome);
    // The reply is finalized like local text: trimming gives "Hello, world." and the requested
    // removal drops the stop.
    EXPECT_EQ(outcome.value(),
        (TextProcessingResult {u"Hello, world"_s,
            {TextProcessingOperation::correction, std::nullopt, TextProcessingOutcome::success},
            std::nullopt}));
    ASSERT_EQ(client->requests.size(), 1u);
    EXPECT_EQ(client->requests[0].text, u"hello world"_s);
    EXPECT_EQ(client->requests[0].sessionToken, u"account-token"_s);
    // The session's ID doubles as the request ID.
    EXPECT_EQ(client->requests[0].requestID, sessionID);
}

TEST_F(TextProcessingPipelineTest, AFailedRewriteFallsBackToTheFinalizedTranscript)
{
    struct Case
    {
        const char *name;
        Result<QString, CloudTextProcessingFailure> reply;
        CloudTextProcessingError failure;
    };
    // The first three errors pass through unchanged. The blank rewrite is a successful reply that
    // turns into emptyResponse because nothing is left after trimming.
    const Case cases[] = {
        {"refused account", CloudTextProcessingError::unauthorized,
            CloudTextProcessingError::unauthorized},
        {"service unavailable", CloudTextProcessingError::serviceUnavailable,
            CloudTextProcessingError::serviceUnavailable},
        {"mismatched reply", CloudTextProcessingError::invalidResponse,
            CloudTextProcessingError::invalidResponse},
        {"blank rewrite", u" \n "_s, CloudTextProcessingError::emptyResponse},
        // A transport failure of the send is a time-out or a network error, never a bad reply.
        {"transport time-out", QuilloCloudError::timedOut, CloudTextProcessingError::timedOut},
        {"no connection", QuilloCloudError::unavailable, CloudTextProcessingError::network},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        client->scriptedReplies.push_back(c.reply);
        const auto outcome
            = process(u" I said this. "_s, configuration(WritingStyle::deep(), false, true));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome.value(),
            (TextProcessingResult {u"I said this"_s,
                {TextProcessingOperation::cleanup, std::nullopt,
                    TextProcessingOutcome::cleanupFallback},
                c.failure}));
    }
}

TEST_F(TextProcessingPipelineTest, ACancelledSessionGetsNoResultAndNoFallback)
{
    RunningTask<Outcome> running(pipeline.processTranscript(u"hello"_s,
        configuration(WritingStyle::light()), u"account-token"_s, sessionID, stop.get_token()));
    // Stopping before the request is pending would test an earlier exit, so the test first waits
    // until the client is holding the reply.
    ASSERT_TRUE(processEventsUntil([&] { return client->reply.isWaiting(); }));

    stop.request_stop();
    const auto &outcome = running.wait();

    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), TextProcessingPipeline::Failure(Cancellation {}));
}

} // namespace

} // namespace Quillo
