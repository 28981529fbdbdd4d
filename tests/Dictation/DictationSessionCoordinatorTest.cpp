/*
 * Follows a dictation session from its start to the delivery of its text. The coordinator holds
 * one session at a time: begin opens it, commit makes it final and wipes its token, and end clears
 * it. A delivery commits first, then awaits the insertion, and writes the history last, checking
 * after the wait that the session is still the caller's. The fixture logs insertions and history
 * writes in one list, so the tests can compare their order as well as their presence.
 */
#include "Dictation/DictationSessionCoordinator.h"

#include "Fakes/RunTask.h"

#include <QString>
#include <QUuid>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using DeliveryResult = DictationSessionCoordinator::DeliveryResult;

// Differs from a default configuration, so a snapshot that lost or replaced it would not compare
// equal.
TextProcessingConfiguration translationConfiguration()
{
    return {WritingStyle::deep(), true, TranslationTargetLanguage::german, true};
}

// Sets just the text and the outcome; the remaining metadata keeps its defaults.
TextProcessingResult resultWithText(
    QString text, TextProcessingOutcome outcome = TextProcessingOutcome::success)
{
    TextProcessingResult result;
    result.text = std::move(text);
    result.metadata.outcome = outcome;
    return result;
}

// Tells a cancelled delivery from one that failed with a real error, such as the empty response.
bool isCancelled(const DeliveryResult &result)
{
    return !result && isCancellation(result.error());
}

// Holds an insertion in mid-flight until the test lets it return.
class InsertionGate
{
public:
    // Never ready, so awaiting it suspends the coroutine each time and leaves its handle with the
    // gate.
    struct Awaiter
    {
        InsertionGate *gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> coroutine) { gate->waiting = coroutine; }
        void await_resume() const noexcept { }
    };

    Awaiter wait() { return Awaiter {this}; }
    bool isHolding() const { return bool(waiting); }
    // Clears the handle before resuming, so the gate no longer counts as holding while the
    // coroutine runs on. Call it only while the gate holds one: an empty handle must not be
    // resumed.
    void open() { std::exchange(waiting, {}).resume(); }

private:
    std::coroutine_handle<> waiting;
};

class DictationSessionCoordinatorTest : public ::testing::Test
{
protected:
    // Needs a coordinator without a session. If begin refuses, the test is marked as failed and a
    // null id comes back, which spares the caller from reading an empty optional.
    QUuid beginSession(ShortcutAction action = ShortcutAction::dictation)
    {
        const auto id = sessions.begin(translationConfiguration(), action);
        EXPECT_TRUE(id.has_value());
        return id.value_or(QUuid());
    }

    // What the delivery did, in order: "insert <text>" and "history <text> <application>".
    std::vector<QString> events;
    // What the fake history answers. A test changes it to see whether the answer reaches the
    // delivery's outcome.
    HistorySaveResult historyAnswer = HistorySaveResult::persisted;
    // Stands for the task that delivers. A requested stop cannot be taken back, so tests that loop
    // over cases assign a new source for each one.
    std::stop_source stop;
    DictationSessionCoordinator sessions;

    DictationSessionCoordinator::HistorySave historySave()
    {
        return [this](const QUuid &sessionID, const TextProcessingResult &result,
                   const std::optional<QString> &applicationName) {
            EXPECT_FALSE(sessionID.isNull());
            // A missing application name is logged as "-", which keeps it apart from an empty one.
            events.push_back(u"history "_s + result.text + u' ' + applicationName.value_or(u"-"_s));
            return historyAnswer;
        };
    }

    // An insertion that ends with `failure` (nothing: inserted); `during` runs while it inserts.
    DictationSessionCoordinator::InsertionStep insertion(
        std::optional<Failure<QString>> failure = std::nullopt,
        std::function<void()> during = nullptr)
    {
        // The coroutine reads its captures through the lambda object, so the step has to live
        // until the coroutine has ended.
        return [this, failure, during](
                   QString text, std::stop_token) -> QCoro::Task<std::optional<Failure<QString>>> {
            events.push_back(u"insert "_s + text);
            // Runs after the insertion is logged and before it returns, which is the moment at
            // which a session can be lost.
            if (during)
                during();
            co_return failure;
        };
    }

    DeliveryResult deliver(TextProcessingResult result, QUuid sessionID,
        DictationSessionCoordinator::InsertionStep step)
    {
        // Runs the delivery to its end. The token is taken here, so a new stop source has to be in
        // place before this call.
        return runTask(sessions.deliver(std::move(result), sessionID, u"Editor"_s, std::move(step),
            historySave(), stop.get_token()));
    }
};

TEST_F(DictationSessionCoordinatorTest, BeginFreezesTheConfigurationAndDerivesTheKind)
{
    // Translation is an ordinary dictation as far as the kind goes; asking a question is what gets
    // a kind of its own.
    const std::pair<ShortcutAction, DictationSessionKind> cases[] = {
        {ShortcutAction::dictation, DictationSessionKind::dictation},
        {ShortcutAction::translation, DictationSessionKind::dictation},
        {ShortcutAction::askAnything, DictationSessionKind::askAnything},
    };
    for (const auto &[action, kind] : cases) {
        SCOPED_TRACE(rawValue(action).toStdString());
        // A coordinator of its own for each action, because a second begin is refused while a
        // session is open.
        DictationSessionCoordinator fresh;
        EXPECT_FALSE(fresh.snapshot().has_value());
        EXPECT_FALSE(fresh.hasCommitted());

        const auto id = fresh.begin(translationConfiguration(), action);
        ASSERT_TRUE(id.has_value());
        EXPECT_FALSE(id->isNull());
        // The last field is the token, which is empty until it is set.
        const DictationSessionCoordinator::Snapshot expected {
            *id, translationConfiguration(), kind, std::nullopt};
        EXPECT_EQ(fresh.snapshot(), expected);
        EXPECT_FALSE(fresh.hasCommitted());
        EXPECT_TRUE(fresh.isCurrent(*id));
        EXPECT_FALSE(fresh.isCurrent(QUuid::createUuid()));
    }
}

TEST_F(DictationSessionCoordinatorTest, ASecondBeginIsRefusedAndLeavesTheSessionUntouched)
{
    const auto id = beginSession();
    ASSERT_TRUE(sessions.setAuthToken(id, u"token"_s));
    const auto before = sessions.snapshot();

    // Passes another configuration and another action, so anything the refused call overwrote
    // would show in the snapshot.
    EXPECT_FALSE(sessions.begin(TextProcessingConfiguration {}, ShortcutAction::askAnything));
    EXPECT_EQ(sessions.snapshot(), before);
    EXPECT_TRUE(sessions.isCurrent(id));

    sessions.end();
    // Ending makes room for a new session. It gets a new id, so whoever still holds the old one is
    // no longer current.
    const auto next = sessions.begin(TextProcessingConfiguration {}, ShortcutAction::dictation);
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(*next, id);
    EXPECT_FALSE(sessions.isCurrent(id));
}

TEST_F(DictationSessionCoordinatorTest, CancelDropsOnlyAnUncommittedSession)
{
    EXPECT_FALSE(sessions.cancel());

    const auto dropped = beginSession();
    EXPECT_TRUE(sessions.cancel());
    EXPECT_FALSE(sessions.snapshot().has_value());
    EXPECT_FALSE(sessions.isCurrent(dropped));
    EXPECT_FALSE(sessions.cancel());

    const auto committed = beginSession();
    // Commit returns nothing when it succeeds and a cancellation when it refuses, so a false value
    // here means success.
    ASSERT_FALSE(sessions.commit(committed, stop.get_token()));
    const auto before = sessions.snapshot();
    EXPECT_FALSE(sessions.cancel());
    EXPECT_EQ(sessions.snapshot(), before);
    EXPECT_TRUE(sessions.hasCommitted());
    EXPECT_TRUE(sessions.isCurrent(committed));

    // End clears a committed session too, which cancel would not.
    sessions.end();
    EXPECT_FALSE(sessions.snapshot().has_value());
    EXPECT_FALSE(sessions.hasCommitted());
    EXPECT_FALSE(sessions.isCurrent(committed));
}

TEST_F(DictationSessionCoordinatorTest, CommitWipesTheTokenAndKeepsTheRest)
{
    const auto id = beginSession(ShortcutAction::askAnything);
    ASSERT_TRUE(sessions.setAuthToken(id, u"secret-token"_s));
    ASSERT_TRUE(sessions.snapshot()->authToken == u"secret-token"_s);

    ASSERT_FALSE(sessions.commit(id, stop.get_token()));
    EXPECT_TRUE(sessions.hasCommitted());
    // Equal to the state before the commit except for the token, which is gone.
    const DictationSessionCoordinator::Snapshot expected {
        id, translationConfiguration(), DictationSessionKind::askAnything, std::nullopt};
    EXPECT_EQ(sessions.snapshot(), expected);

    // A committed session takes no new token.
    EXPECT_FALSE(sessions.setAuthToken(id, u"late-token"_s));
    EXPECT_FALSE(sessions.snapshot()->authToken.has_value());
}

TEST_F(DictationSessionCoordinatorTest, CommitAndTokenWritesRefuseSessionsThatAreNotTheCallers)
{
    const auto id = beginSession();
    const auto stale = QUuid::createUuid();

    EXPECT_FALSE(sessions.setAuthToken(stale, u"token"_s));
    EXPECT_FALSE(sessions.snapshot()->authToken.has_value());
    // An unknown id neither commits the open session nor disturbs it: the right id still works
    // below.
    EXPECT_EQ(sessions.commit(stale, stop.get_token()), Cancellation {});
    EXPECT_FALSE(sessions.hasCommitted());

    // A separate source, so the fixture's own token stays usable for the commit that has to
    // succeed.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_EQ(sessions.commit(id, cancelled.get_token()), Cancellation {});
    EXPECT_FALSE(sessions.hasCommitted());

    ASSERT_FALSE(sessions.commit(id, stop.get_token()));
    // A session can be committed once; the second attempt is refused even with the right id.
    EXPECT_EQ(sessions.commit(id, stop.get_token()), Cancellation {});

    sessions.end();
    EXPECT_FALSE(sessions.setAuthToken(id, u"token"_s));
    EXPECT_EQ(sessions.commit(id, stop.get_token()), Cancellation {});
}

TEST_F(DictationSessionCoordinatorTest, TheTokenCanBeWipedBeforeCommit)
{
    const auto id = beginSession();
    ASSERT_TRUE(sessions.setAuthToken(id, u"token"_s));
    // Writing an empty token counts as a successful write, and it does not commit the session.
    EXPECT_TRUE(sessions.setAuthToken(id, std::nullopt));
    EXPECT_FALSE(sessions.snapshot()->authToken.has_value());
    EXPECT_FALSE(sessions.hasCommitted());
}

// Deliveries whose outcome follows from the result and the insertion alone.
TEST_F(DictationSessionCoordinatorTest, DeliveryOutcomes)
{
    enum class Expect { inserted, copy, cancelled };
    struct Case
    {
        const char *label;
        TextProcessingOutcome outcome;
        bool withInsertion;
        std::optional<Failure<QString>> insertionFailure;
        Expect expect;
        std::optional<QString> failureMessage;
        std::vector<QString> expectedEvents;
    };
    const QString pasteFailed = u"The text could not be pasted."_s;
    // A failed translation is not inserted although a target is there: it goes straight to copy,
    // and so its row lists no insert event. A failed insertion also ends in copy, with its
    // message, and is still saved. A cancelled insertion stops the delivery, so the history write
    // is missing.
    const Case cases[] = {
        {"inserted", TextProcessingOutcome::success, true, std::nullopt, Expect::inserted,
            std::nullopt, {u"insert Hallo Welt"_s, u"history Hallo Welt Editor"_s}},
        {"cleanup fallback", TextProcessingOutcome::cleanupFallback, true, std::nullopt,
            Expect::inserted, std::nullopt,
            {u"insert Hallo Welt"_s, u"history Hallo Welt Editor"_s}},
        {"no target captured", TextProcessingOutcome::success, false, std::nullopt, Expect::copy,
            std::nullopt, {u"history Hallo Welt Editor"_s}},
        {"failed translation", TextProcessingOutcome::translationFailed, true, std::nullopt,
            Expect::copy, std::nullopt, {u"history Hallo Welt Editor"_s}},
        {"insertion failed", TextProcessingOutcome::success, true, Failure<QString>(pasteFailed),
            Expect::copy, pasteFailed, {u"insert Hallo Welt"_s, u"history Hallo Welt Editor"_s}},
        {"insertion cancelled", TextProcessingOutcome::success, true,
            Failure<QString>(Cancellation {}), Expect::cancelled, std::nullopt,
            {u"insert Hallo Welt"_s}},
    };
    // Not the fixture's default, so the copy outcomes show that they pass on what the history
    // really answered.
    historyAnswer = HistorySaveResult::memoryOnly;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        events.clear();
        // The row before leaves a committed session behind, and begin would be refused while it is
        // there.
        sessions.end();
        const auto id = beginSession();
        ASSERT_TRUE(sessions.setAuthToken(id, u"token"_s));
        const auto result = resultWithText(u"Hallo Welt"_s, test.outcome);

        // An empty step means that no target was captured.
        const auto delivered
            = deliver(result, id, test.withInsertion ? insertion(test.insertionFailure) : nullptr);

        switch (test.expect) {
        case Expect::inserted:
            ASSERT_TRUE(delivered.hasValue());
            EXPECT_EQ(delivered.value(), DictationDeliveryOutcome::inserted());
            break;
        case Expect::copy:
            ASSERT_TRUE(delivered.hasValue());
            // The copy outcome carries what is needed to offer the text by hand: the result, the
            // history's answer, the reason for the failed insertion, if there was one, and the
            // session id.
            EXPECT_EQ(delivered.value(),
                DictationDeliveryOutcome::copy(
                    {result, HistorySaveResult::memoryOnly, test.failureMessage, id}));
            break;
        case Expect::cancelled:
            EXPECT_TRUE(isCancelled(delivered));
            break;
        }
        EXPECT_EQ(events, test.expectedEvents);
        // Holds for the cancelled row as well, because the commit and the wiping of the token come
        // before the insertion.
        EXPECT_TRUE(sessions.hasCommitted());
        EXPECT_FALSE(sessions.snapshot()->authToken.has_value());
    }
}

TEST_F(DictationSessionCoordinatorTest, AnEmptyTextFailsBeforeAnythingIsCommitted)
{
    const auto id = beginSession();
    ASSERT_TRUE(sessions.setAuthToken(id, u"token"_s));

    // Only a text of zero length counts as empty; white space is delivered as it is.
    const auto delivered = deliver(resultWithText(QString()), id, insertion());

    ASSERT_FALSE(delivered.hasValue());
    EXPECT_EQ(delivered.error(),
        Failure<CloudTextProcessingError>(CloudTextProcessingError::emptyResponse));
    EXPECT_TRUE(events.empty());
    // The session is as it was before the call, with its token, so it can still be cancelled.
    EXPECT_FALSE(sessions.hasCommitted());
    EXPECT_TRUE(sessions.snapshot()->authToken == u"token"_s);
    EXPECT_TRUE(sessions.cancel());

    const auto next = beginSession();
    EXPECT_TRUE(deliver(resultWithText(u" "_s), next, insertion()).hasValue());
    // The text is a single space. "insert " plus that space gives two spaces, and the history line
    // has three: the separator, the text and the separator before the name.
    EXPECT_EQ(events, (std::vector {u"insert  "_s, u"history   Editor"_s}));
}

TEST_F(DictationSessionCoordinatorTest, DeliveriesForSessionsThatAreNotTheCallersDoNothing)
{
    struct Case
    {
        const char *label;
        std::function<QUuid()> prepare; // returns the id the delivery is made for
    };
    const Case cases[] = {
        {"stale session id",
            [this] {
                beginSession();
                return QUuid::createUuid();
            }},
        {"ended session",
            [this] {
                const auto id = beginSession();
                sessions.end();
                return id;
            }},
        {"task already cancelled",
            [this] {
                // The session itself is open and current here; the stopped token alone makes the
                // delivery refuse.
                stop.request_stop();
                return beginSession();
            }},
        {"already committed",
            [this] {
                const auto id = beginSession();
                // An empty stop token never reports a stop, so this commit goes through whatever
                // the state of the fixture's source.
                EXPECT_FALSE(sessions.commit(id, std::stop_token()));
                return id;
            }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        sessions.end();
        events.clear();
        stop = std::stop_source();
        const auto id = test.prepare();
        // Taken after the preparation, since the cases start from different states: one has no
        // session, another is already committed.
        const auto before = sessions.snapshot();
        const bool committedBefore = sessions.hasCommitted();

        // Not even an empty text is judged for a session that is not the caller's.
        EXPECT_TRUE(isCancelled(deliver(resultWithText(QString()), id, insertion())));
        EXPECT_TRUE(isCancelled(deliver(resultWithText(u"Hello"_s), id, insertion())));
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(sessions.snapshot(), before);
        EXPECT_EQ(sessions.hasCommitted(), committedBefore);
    }
}

TEST_F(DictationSessionCoordinatorTest, ASessionLostDuringTheInsertionWritesNoHistory)
{
    struct Case
    {
        const char *label;
        std::function<void()> whileInserting;
    };
    // Ending leaves no session at all, and replacing leaves one with another id. With the stopped
    // task the session is still current, so the delivery has to look at the token as well as the
    // id after the insertion.
    const Case cases[] = {
        {"ended", [this] { sessions.end(); }},
        {"replaced",
            [this] {
                sessions.end();
                beginSession();
            }},
        {"task cancelled", [this] { stop.request_stop(); }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.label);
        sessions.end();
        events.clear();
        stop = std::stop_source();
        const auto id = beginSession();

        const auto delivered
            = deliver(resultWithText(u"Hello"_s), id, insertion(std::nullopt, test.whileInserting));

        EXPECT_TRUE(isCancelled(delivered));
        // The text was already inserted when the session was lost, so the insert event stays and
        // the history event is missing.
        EXPECT_EQ(events, std::vector {u"insert Hello"_s});
    }
}

TEST_F(DictationSessionCoordinatorTest, ACommittedSessionSurvivesACancelDuringAnAwaitedInsertion)
{
    const auto id = beginSession();
    InsertionGate gate;
    // Unlike the fixture's insertion, this step really suspends, so the test can act from outside
    // while the delivery is waiting.
    auto step = [&](QString text, std::stop_token) -> QCoro::Task<std::optional<Failure<QString>>> {
        events.push_back(u"insert "_s + text);
        co_await gate.wait();
        co_return std::nullopt;
    };

    // Passes no application name, which the history line below shows as "-".
    RunningTask<DeliveryResult> delivery(sessions.deliver(
        resultWithText(u"Hello"_s), id, std::nullopt, step, historySave(), stop.get_token()));
    // No events have been processed yet: the delivery ran up to the gate as soon as it was
    // started.
    ASSERT_TRUE(gate.isHolding());
    EXPECT_TRUE(sessions.hasCommitted());
    EXPECT_FALSE(sessions.cancel());
    EXPECT_EQ(events, std::vector {u"insert Hello"_s});

    // Resumes the step, which lets the delivery write the history and finish.
    gate.open();
    auto &delivered = delivery.wait();
    ASSERT_TRUE(delivered.hasValue());
    EXPECT_EQ(delivered.value(), DictationDeliveryOutcome::inserted());
    EXPECT_EQ(events, (std::vector {u"insert Hello"_s, u"history Hello -"_s}));
    // A delivery does not end its session; that is left to the caller.
    EXPECT_TRUE(sessions.isCurrent(id));
}

TEST_F(DictationSessionCoordinatorTest, ASessionReplacedWhileTheInsertionIsAwaitedWritesNothing)
{
    const auto id = beginSession();
    InsertionGate gate;
    auto step = [&](QString, std::stop_token) -> QCoro::Task<std::optional<Failure<QString>>> {
        co_await gate.wait();
        // With the session still in place, this failure would lead to a copy outcome and a history
        // entry. The replaced session takes precedence, and the delivery comes back as cancelled.
        co_return Failure<QString>(u"The text could not be pasted."_s);
    };

    RunningTask<DeliveryResult> delivery(sessions.deliver(
        resultWithText(u"Hello"_s), id, u"Editor"_s, step, historySave(), stop.get_token()));
    ASSERT_TRUE(gate.isHolding());
    sessions.end();
    // The new session is open before the old delivery wakes up, so asking merely whether there is
    // a session would not be enough.
    const auto next = beginSession();

    gate.open();
    EXPECT_TRUE(isCancelled(delivery.wait()));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(sessions.isCurrent(next));
    // The late delivery leaves the new session alone, which can still be cancelled.
    EXPECT_FALSE(sessions.hasCommitted());
}

} // namespace
