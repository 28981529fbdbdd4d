/*
 * Drives an AskSession through exchanges with a fake generator and a fake insertion target, so the
 * tests decide when a reply, a write or a validity check finishes. An exchange runs in order:
 * begin sets the id and context, submit sends the instruction, the reply becomes a result or a
 * failure, and apply writes a replacement back under that id. The tasks of submit and retry yield
 * true when they publish an outcome, even a failure, and false when they are refused, cancelled or
 * overtaken. Events are processed between steps to let the session reach its next wait.
 */
#include "Ask/Exchange/AskSession.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakeAskInsertionTarget.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

AskResult answerResult(const QString &markdown = u"**Done**"_s)
{
    return {AskAction::answer, markdown, {}};
}

AskResult replacementResult(const QString &text = u"Grüße 👋"_s)
{
    return {AskAction::replaceSelection, {}, text};
}

// GoogleTest builds a new fixture for each test, so the session, its fakes and a stop request do
// not carry over into the next one.
class AskSessionTest : public ::testing::Test
{
protected:
    // Begins an exchange over "hello", writable through `target`.
    QUuid begin()
    {
        const QUuid id = QUuid::createUuid();
        session.begin(id, {u"hello"_s, AskSelectionContext::Availability::selected, target});
        return id;
    }

    RunningTask<bool> submit(const QString &instruction = u" Translate it \n"_s)
    {
        // The task shares the fixture's stop source, so stop.request_stop() cancels it; calls that
        // pass {} instead are not reached by it.
        return RunningTask<bool>(
            session.submit(instruction, u"token"_s, u"zh-Hans"_s, stop.get_token()));
    }

    // Begins and answers an exchange with `result`.
    QUuid answered(const AskResult &result)
    {
        const QUuid id = begin();
        auto submitted = submit();
        generator->reply.resolve(result);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(submitted.wait());
        return id;
    }

    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    std::shared_ptr<FakeAskInsertionTarget> target = std::make_shared<FakeAskInsertionTarget>();
    // Built from the generator, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    AskSession session {generator};
    std::stop_source stop;
};

TEST_F(AskSessionTest, SubmitSendsTheTrimmedInstructionWithTheSelection)
{
    const QUuid id = begin();
    auto submitted = submit();
    processPendingEvents();
    EXPECT_TRUE(session.isGenerating());
    EXPECT_EQ(session.instruction(), u"Translate it"_s);
    ASSERT_EQ(generator->requests.size(), 1u);
    // The language code is cut to its base: submit was given zh-Hans and the request carries zh.
    EXPECT_EQ(generator->requests[0].input, (AskInput {u"Translate it"_s, u"hello"_s, u"zh"_s}));
    EXPECT_EQ(generator->requests[0].sessionToken, u"token"_s);

    generator->reply.resolve(answerResult());
    EXPECT_TRUE(submitted.wait());
    EXPECT_EQ(session.result(), answerResult());
    EXPECT_FALSE(session.isGenerating());
    EXPECT_TRUE(session.hasContent());
    EXPECT_EQ(session.id(), id);
}

TEST_F(AskSessionTest, SubmitWithoutAnExchangeOrWhileGeneratingChangesNothing)
{
    // No exchange has begun, so the session must refuse before it reaches the generator.
    EXPECT_FALSE(runTask(session.submit(u"go"_s, u"t"_s, u"en"_s, {})));
    EXPECT_TRUE(generator->requests.empty());
    EXPECT_EQ(session.instruction(), QString());

    begin();
    auto first = submit(u"first"_s);
    processPendingEvents();
    // This call has an empty stop token of its own, so the stop request below reaches only the
    // first task.
    EXPECT_FALSE(runTask(session.submit(u"second"_s, u"t"_s, u"en"_s, {})));
    EXPECT_EQ(session.instruction(), u"first"_s);
    EXPECT_EQ(generator->requests.size(), 1u);
    stop.request_stop();
    EXPECT_FALSE(first.wait());
}

TEST_F(AskSessionTest, ABlankInstructionFailsWithoutARequest)
{
    begin();
    // The task still yields true because noSpeech is published. The text is blank once trimmed,
    // and neither an input nor an instruction is kept.
    EXPECT_TRUE(submit(u" \n "_s).wait());
    EXPECT_EQ(session.failure(), AskFailure::noSpeech);
    EXPECT_EQ(session.instruction(), QString());
    EXPECT_FALSE(session.input());
    EXPECT_TRUE(generator->requests.empty());
}

TEST_F(AskSessionTest, AnAnswerAfterAResetOrANewExchangeIsDropped)
{
    // Both ways of leaving an exchange are tried on one session. The reply arrives when its
    // exchange is already gone, and must not show up in the new one.
    for (const bool newExchange : {false, true}) {
        SCOPED_TRACE(newExchange ? "new exchange" : "reset");
        begin();
        auto submitted = submit();
        processPendingEvents();
        if (newExchange)
            begin();
        else
            session.reset();
        generator->reply.resolve(answerResult());
        EXPECT_FALSE(submitted.wait());
        EXPECT_FALSE(session.result());
        EXPECT_FALSE(session.isGenerating());
    }
}

TEST_F(AskSessionTest, FailuresAreMappedAndOnlyRetryableOnesOfferARetry)
{
    struct Case
    {
        const char *name;
        AskGenerationFailure reply;
        AskFailure shown;
        bool retryable;
    };
    // The generator reports either an AskFailure, shown unchanged, or a QuilloCloudError, shown as
    // network. So the two values called timedOut part ways: the AskFailure stays timedOut, while
    // the cloud error becomes network.
    const Case cases[] = {
        {"504", AskFailure::timedOut, AskFailure::timedOut, true},
        {"transport time-out", QuilloCloudError::timedOut, AskFailure::network, true},
        {"no connection", QuilloCloudError::unavailable, AskFailure::network, true},
        {"unreadable reply", AskFailure::invalidResponse, AskFailure::invalidResponse, true},
        {"429", AskFailure::rateLimited, AskFailure::rateLimited, true},
        {"503", AskFailure::server, AskFailure::server, true},
        {"401", AskFailure::unauthorized, AskFailure::unauthorized, false},
        {"403", AskFailure::forbidden, AskFailure::forbidden, false},
        {"answer too long", AskFailure::outputTooLong, AskFailure::outputTooLong, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        auto submitted = submit();
        generator->reply.resolve(c.reply);
        EXPECT_TRUE(submitted.wait());
        EXPECT_EQ(session.failure(), c.shown);
        EXPECT_FALSE(session.isGenerating());
        EXPECT_EQ(session.canRetry(), c.retryable);
    }
}

TEST_F(AskSessionTest, ACancelledRequestPublishesNothing)
{
    begin();
    auto submitted = submit();
    processPendingEvents();
    stop.request_stop();
    EXPECT_FALSE(submitted.wait());
    // Cancellation is not a failure, so nothing is shown for it.
    EXPECT_FALSE(session.failure());
    EXPECT_FALSE(session.result());
}

TEST_F(AskSessionTest, ARetryReusesTheFirstInputAndClearsTheFailureWhileItRuns)
{
    begin();
    auto submitted = submit();
    generator->reply.resolve(AskFailure::timedOut);
    ASSERT_TRUE(submitted.wait());

    // Only the token is passed anew; the input comes from the first attempt.
    auto retried = RunningTask<bool>(session.retry(u"token 2"_s, {}));
    processPendingEvents();
    EXPECT_FALSE(session.failure());
    EXPECT_TRUE(session.isGenerating());
    EXPECT_FALSE(session.canRetry());
    ASSERT_EQ(generator->requests.size(), 2u);
    EXPECT_EQ(generator->requests[1].input, generator->requests[0].input);
    EXPECT_EQ(generator->requests[1].sessionToken, u"token 2"_s);

    generator->reply.resolve(answerResult());
    EXPECT_TRUE(retried.wait());
    EXPECT_EQ(session.result(), answerResult());
    // With an answer there is nothing left to retry, so no third request goes out.
    EXPECT_FALSE(runTask(session.retry(u"token"_s, {})));
    EXPECT_EQ(generator->requests.size(), 2u);
}

TEST_F(AskSessionTest, AReplacementIsWrittenBackOnce)
{
    session.setWriteBackAllowed(true);
    const QUuid id = answered(replacementResult());
    ASSERT_TRUE(session.canApply());

    session.apply(id);
    // The exchange counts as attempted at once, before the write has an outcome, which shuts off a
    // second apply and a retry in the meantime.
    EXPECT_TRUE(session.isApplying());
    EXPECT_TRUE(session.applyAttempted());
    EXPECT_FALSE(session.canApply());
    EXPECT_FALSE(session.canRetry());
    // An empty outcome means that the write succeeded.
    target->writeOutcome.resolve(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !session.isApplying(); }));
    EXPECT_TRUE(session.applied());
    EXPECT_EQ(target->written, QStringList {u"Grüße 👋"_s});

    // The attempt holds for the whole exchange: a second apply with the same id starts nothing.
    session.apply(id);
    processPendingEvents();
    EXPECT_FALSE(session.isApplying());
    EXPECT_EQ(target->written.size(), 1);
}

TEST_F(AskSessionTest, AFailedWriteIsShownAndNotTriedAgain)
{
    session.setWriteBackAllowed(true);
    const QUuid id = answered(replacementResult());
    session.apply(id);
    target->writeOutcome.resolve(AskFailure::writeFailed);
    ASSERT_TRUE(processEventsUntil([&] { return !session.isApplying(); }));
    EXPECT_EQ(session.applyFailure(), AskFailure::writeFailed);
    EXPECT_FALSE(session.applied());

    // Clears the fake's own flag, so the refusal of the second apply cannot rest on it and has to
    // come from the session.
    target->attempted = false;
    session.apply(id);
    EXPECT_FALSE(session.isApplying());
    EXPECT_FALSE(target->writeOutcome.isWaiting());
}

TEST_F(AskSessionTest, ApplyIsRefusedWhenItCannotStart)
{
    struct Case
    {
        const char *name;
        AskResult result;
        bool allowed;
        bool staleID;
    };
    // Each row blocks apply for one reason: a result with nothing to write back, write-back not
    // allowed, or an id that is not the current exchange's.
    const Case cases[] = {
        {"an answer", answerResult(), true, false},
        {"the model busy", replacementResult(), false, false},
        {"another exchange's id", replacementResult(), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setWriteBackAllowed(c.allowed);
        const QUuid id = answered(c.result);
        session.apply(c.staleID ? QUuid::createUuid() : id);
        EXPECT_FALSE(session.applyAttempted());
        EXPECT_FALSE(session.isApplying());
    }
}

TEST_F(AskSessionTest, AVetoDuringTheWriteIsATargetChange)
{
    session.setWriteBackAllowed(true);
    const QUuid id = answered(replacementResult());
    session.apply(id);
    // Lets the write get as far as waiting for its outcome, so the veto falls in the middle of it.
    processPendingEvents();
    session.setWriteBackAllowed(false);
    // The outcome is a success, yet nothing may be written: permission is looked at again after
    // the wait, not just when apply starts.
    target->writeOutcome.resolve(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !session.isApplying(); }));
    EXPECT_EQ(session.applyFailure(), AskFailure::targetChanged);
    EXPECT_TRUE(target->written.isEmpty());
}

TEST_F(AskSessionTest, AResetDuringTheWriteCancelsIt)
{
    session.setWriteBackAllowed(true);
    const QUuid id = answered(replacementResult());
    session.apply(id);
    processPendingEvents();
    ASSERT_TRUE(target->writeOutcome.isWaiting());
    session.reset();
    // The cancelled write unwinds through the event loop; afterwards nothing waits for the outcome
    // any more.
    processPendingEvents();
    EXPECT_FALSE(target->writeOutcome.isWaiting());
    EXPECT_FALSE(session.isApplying());
    EXPECT_FALSE(session.applyFailure());
    EXPECT_TRUE(target->written.isEmpty());
}

TEST_F(AskSessionTest, TheTargetIsCheckedAgainWithoutOverlappingChecks)
{
    answered(replacementResult());
    ASSERT_TRUE(session.canApply());
    // Keeps a validity check open until validityReply is resolved, so the second refresh meets one
    // still running and must not start another.
    target->holdValidity = true;
    session.refreshTargetValidity();
    processPendingEvents();
    session.refreshTargetValidity();
    processPendingEvents();
    EXPECT_EQ(target->validityChecks, 1);

    target->validityReply.resolve(false);
    ASSERT_TRUE(processEventsUntil([&] { return !session.isTargetValid(); }));
    EXPECT_FALSE(session.canApply());

    // An invalid target is not final: once the first check has ended, a new one may run and make
    // apply possible again.
    session.refreshTargetValidity();
    target->validityReply.resolve(true);
    ASSERT_TRUE(processEventsUntil([&] { return session.isTargetValid(); }));
    EXPECT_EQ(target->validityChecks, 2);
    EXPECT_TRUE(session.canApply());
}

TEST_F(AskSessionTest, AContextWithoutATargetCannotBeApplied)
{
    session.setWriteBackAllowed(true);
    const QUuid id = QUuid::createUuid();
    session.begin(id, {u""_s, AskSelectionContext::Availability::unavailable, nullptr});
    auto submitted = submit();
    generator->reply.resolve(AskResult {AskAction::insertText, {}, u"x"_s});
    ASSERT_TRUE(submitted.wait());
    EXPECT_FALSE(session.canApply());
    // The context's target is null, which a refresh has to cope with. The fixture's target was not
    // handed over, so its count stays zero.
    session.refreshTargetValidity();
    EXPECT_EQ(target->validityChecks, 0);
}

} // namespace
