/*
 * Checks what a copy puts on the pasteboard and how long its notice stays. The fixture drives a
 * session to a finished answer through a fake generator, and each test makes its own AskCopyAction
 * on that session. Time passes only when a test advances the manual clock.
 */
#include "Ask/AskPanel/AskCopyAction.h"

#include "Ask/Exchange/AskSession.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AskCopyActionTest : public ::testing::Test
{
protected:
    AskCopyActionTest()
    {
        session.begin(exchangeID, {u"hello"_s, AskSelectionContext::Availability::selected, {}});
        // The submission has to be running before its reply is resolved, and waiting comes last
        // because it ends only once the reply is there.
        RunningTask<bool> submitted(session.submit(u"Why?"_s, u"t"_s, u"en"_s, {}));
        generator->reply.resolve(AskResult {AskAction::answer, u"Because."_s, {}});
        submitted.wait();
    }

    std::optional<QString> copiedText()
    {
        const auto data = pasteboard.data(Pasteboard::plainTextType);
        // Nullopt means nothing was written, which differs from an empty text having been copied.
        return data ? std::optional(QString::fromUtf8(*data)) : std::nullopt;
    }

    // Declared before the session, whose initializer uses it: members are built in this order.
    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    AskSession session {generator};
    const QUuid exchangeID = QUuid::createUuid();
    InMemoryPasteboard pasteboard;
    ManualClock clock;
};

TEST_F(AskCopyActionTest, TheNoticeLastsTwoSecondsAfterTheLastSuccessfulCopy)
{
    AskCopyAction action(session, exchangeID, pasteboard, clock);
    action.copy(u"first"_s);
    processPendingEvents();
    EXPECT_EQ(copiedText(), u"first"_s);
    EXPECT_EQ(action.message(), L10n::string(u"ask.copied"));
    clock.advance(1500ms);
    action.copy(u"second"_s);
    processPendingEvents();
    // Now 3400 ms after the first copy but 1900 ms after the second. Had the second copy not
    // restarted the two seconds, the notice would be gone.
    clock.advance(1900ms);
    processPendingEvents();
    EXPECT_TRUE(action.message());
    clock.advance(100ms);
    processPendingEvents();
    EXPECT_FALSE(action.message());
}

TEST_F(AskCopyActionTest, AFailureReplacesTheSuccessNoticeAndStays)
{
    AskCopyAction action(session, exchangeID, pasteboard, clock);
    action.copy(u"first"_s);
    processPendingEvents();
    pasteboard.refusesWrites = true;
    clock.advance(500ms);
    action.copy(u"second"_s);
    EXPECT_EQ(action.message(), L10n::string(u"ask.copy_failed"));
    // Outlasts the 1500 ms left of the first notice, so its timer must not clear the failure
    // either.
    clock.advance(10s);
    processPendingEvents();
    EXPECT_EQ(action.message(), L10n::string(u"ask.copy_failed"));
}

TEST_F(AskCopyActionTest, ACopyForAnotherExchangeOrWithoutContentChangesNothing)
{
    AskCopyAction stale(session, QUuid::createUuid(), pasteboard, clock);
    stale.copy(u"x"_s);
    EXPECT_FALSE(stale.message());
    EXPECT_FALSE(copiedText());

    // The identifier matches this time, so only the missing answer can stop the copy.
    session.begin(exchangeID, {});
    AskCopyAction empty(session, exchangeID, pasteboard, clock);
    empty.copy(u"x"_s);
    EXPECT_FALSE(empty.message());
    EXPECT_FALSE(copiedText());
}

} // namespace
