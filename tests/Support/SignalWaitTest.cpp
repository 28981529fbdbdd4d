/*
 * Exercises waitForSignal, which a coroutine awaits until the signal comes, the time runs out or a
 * stop is requested. A small sender, a clock moved by hand and a stop source let the tests bring
 * these about in a chosen order. Each waiting coroutine starts running when called and stores its
 * result in an optional owned by the test, which stays empty for as long as the wait lasts.
 */
#include "Support/SignalWait.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <tuple>
#include <type_traits>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Its signals cover several arguments, one and none. Being a Q_OBJECT declared in a source file,
// it needs the moc include at the end.
class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void done(int code, const QString &text);
    void count(int value);
    void ping();
};

// The value holds plain copies of the arguments: const QString & becomes QString, since a
// reference might not outlive the emission. These checks run nothing; declval only supplies types.
static_assert(std::is_same_v<decltype(waitForSignal(std::declval<Emitter *>(), &Emitter::done, 1s,
                                 std::declval<Clock &>(), std::stop_token()))::Value,
    std::tuple<int, QString>>);
// A single argument comes bare, not wrapped in a tuple.
static_assert(std::is_same_v<decltype(waitForSignal(std::declval<Emitter *>(), &Emitter::count, 1s,
                                 std::declval<Clock &>(), std::stop_token()))::Value,
    int>);
// Without arguments it is an empty tuple, so a completed wait still has a value to hold.
static_assert(std::is_same_v<decltype(waitForSignal(std::declval<Emitter *>(), &Emitter::ping, 1s,
                                 std::declval<Clock &>(), std::stop_token()))::Value,
    std::tuple<>>);

using Done = WaitResult<std::tuple<int, QString>>;

// The coroutine keeps references to the clock and the result, so both must outlive the wait. The
// emitter may go earlier, as one case below shows.
QCoro::Task<> waitForDone(
    Emitter *emitter, Clock &clock, std::stop_token token, std::optional<Done> &result)
{
    result = co_await waitForSignal(emitter, &Emitter::done, 5s, clock, token);
}

TEST(SignalWaitTest, TellsCompletionTimeOutAndCancellationApart)
{
    enum class Action { emit, advance, cancel, turn, destroySender };
    struct Step
    {
        Action action;
        std::chrono::nanoseconds by;
        // The outcome seen right after this step, or nullopt while the wait must still be going
        // on.
        std::optional<WaitOutcome> expected;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    constexpr auto completed = WaitOutcome::completed;
    constexpr auto timedOut = WaitOutcome::timedOut;
    constexpr auto cancelled = WaitOutcome::cancelled;
    // The wait lasts 5s, so 4999ms leave it open and one more millisecond ends it. A time-out is
    // visible as soon as the clock moves, while a signal or a cancellation needs a turn of the
    // event loop. Whichever comes first stays: later emissions, cancellations or clock steps must
    // not change the outcome.
    const Case cases[] = {
        {"the signal completes it on the next turn, never inside the emission",
            {{Action::advance, 4999ms, std::nullopt}, {Action::emit, 0ns, std::nullopt},
                {Action::turn, 0ns, completed}, {Action::advance, 1s, completed}}},
        {"the clock passing the deadline times it out",
            {{Action::advance, 4999ms, std::nullopt}, {Action::turn, 0ns, std::nullopt},
                {Action::advance, 1ms, timedOut}, {Action::emit, 0ns, timedOut},
                {Action::turn, 0ns, timedOut}}},
        {"a signal before the deadline wins even when the clock passes it before the next turn",
            {{Action::emit, 0ns, std::nullopt}, {Action::advance, 10s, std::nullopt},
                {Action::turn, 0ns, completed}}},
        {"cancel ends it as cancelled, not timed out",
            {{Action::advance, 1s, std::nullopt}, {Action::cancel, 0ns, std::nullopt},
                {Action::turn, 0ns, cancelled}, {Action::emit, 0ns, cancelled},
                {Action::advance, 10s, cancelled}}},
        {"a destroyed sender leaves only the time-out",
            {{Action::destroySender, 0ns, std::nullopt}, {Action::turn, 0ns, std::nullopt},
                {Action::advance, 5s, timedOut}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        std::stop_source source;
        // Held by pointer so that a step can destroy it in the middle of the wait.
        auto emitter = std::make_unique<Emitter>();
        std::optional<Done> result;
        // Runs up to its co_await before returning, so the wait is listening before the first
        // step. The returned task is dropped; with QCoro the coroutine still runs on to its end.
        waitForDone(emitter.get(), clock, source.get_token(), result);
        for (const Step &step : c.steps) {
            switch (step.action) {
            case Action::emit:
                Q_EMIT emitter->done(7, u"ready"_s);
                // Only the first emission may count: a value of 8 below would mean that the second
                // had replaced it.
                Q_EMIT emitter->done(8, u"late"_s);
                break;
            case Action::advance:
                clock.advance(step.by);
                break;
            case Action::cancel:
                source.request_stop();
                break;
            case Action::turn:
                QCoreApplication::processEvents();
                break;
            case Action::destroySender:
                emitter.reset();
                break;
            }
            // Checked after each step and not just at the end, to pin down when the outcome
            // arrives.
            EXPECT_EQ(result ? std::optional(result->outcome) : std::nullopt, step.expected)
                << "after step " << int(step.action);
        }
        ASSERT_TRUE(result.has_value());
        if (result->outcome == completed)
            EXPECT_EQ(result->value, std::tuple(7, u"ready"_s));
        else
            EXPECT_FALSE(result->value.has_value());
        EXPECT_EQ(clock.pendingAlarms(), 0u) << "an ended wait left its alarm behind";
    }
}

TEST(SignalWaitTest, EndsAtOnceWhenAlreadyCancelledOrWithoutTime)
{
    struct Case
    {
        const char *name;
        bool cancelled;
        std::chrono::nanoseconds timeout;
        WaitOutcome expected;
    };
    // With both reasons present, cancellation is reported rather than the time-out.
    const Case cases[] = {
        {"already cancelled", true, 5s, WaitOutcome::cancelled},
        {"cancellation beats a zero time-out", true, 0ns, WaitOutcome::cancelled},
        {"zero time-out", false, 0ns, WaitOutcome::timedOut},
    };
    // Captures nothing and takes everything as parameters, because a coroutine's captures live in
    // the lambda object and not in its own frame.
    const auto waiter
        = [](Emitter *emitter, std::chrono::nanoseconds timeout, Clock &clock,
              std::stop_token token, std::optional<WaitResult<int>> &result) -> QCoro::Task<> {
        result = co_await waitForSignal(emitter, &Emitter::count, timeout, clock, token);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Emitter emitter;
        std::stop_source source;
        if (c.cancelled)
            source.request_stop();
        std::optional<WaitResult<int>> result;
        waiter(&emitter, c.timeout, clock, source.get_token(), result);
        // No turn was given and the clock never moved, so the wait must have ended within the call
        // itself.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, c.expected);
        EXPECT_FALSE(result->value.has_value());
    }
}

TEST(SignalWaitTest, WaitsForSignalsWithoutArguments)
{
    ManualClock clock;
    Emitter emitter;
    std::optional<WaitResult<std::tuple<>>> result;
    const auto waiter = [](Emitter *emitter, Clock &clock,
                            std::optional<WaitResult<std::tuple<>>> &result) -> QCoro::Task<> {
        // A default stop_token has no stop source, so this wait cannot be cancelled.
        result = co_await waitForSignal(emitter, &Emitter::ping, 5s, clock, std::stop_token());
    };
    waiter(&emitter, clock, result);
    // Must come after the call above, as an emission before the wait listens would be lost; the
    // turn that follows resumes the coroutine.
    Q_EMIT emitter.ping();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, WaitOutcome::completed);
    // The empty tuple counts as a value, which sets completion apart from the other outcomes.
    EXPECT_TRUE(result->value.has_value());
}

} // namespace

#include "SignalWaitTest.moc"
