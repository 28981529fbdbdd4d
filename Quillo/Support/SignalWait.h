#pragma once

#include "Support/Clock.h"
#include "Support/Wakeup.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <chrono>
#include <concepts>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Quillo {

enum class WaitOutcome { completed, timedOut, cancelled };

template<typename T>
struct WaitResult
{
    WaitOutcome outcome = WaitOutcome::cancelled;
    // The awaited value; present exactly when the outcome is `completed`.
    std::optional<T> value;
};

// What waiting for a signal yields: its one argument, or a tuple of its arguments (empty for none).
template<typename... Args>
struct SignalValue
{
    using type = std::tuple<std::decay_t<Args>...>;
};

template<typename Arg>
struct SignalValue<Arg>
{
    using type = std::decay_t<Arg>;
};

// Awaiter of waitForSignal(); not made directly.
template<typename Object, typename... Args>
class [[nodiscard]] SignalWait
{
public:
    using Value = typename SignalValue<Args...>::type;
    using Signal = void (Object::*)(Args...);

    SignalWait(Object *sender, Signal signal, std::chrono::nanoseconds timeout, Clock &clock,
        std::stop_token token)
        : sender(sender), signal(signal), timeout(timeout), clock(clock), token(std::move(token))
    { }
    // Movable only before it is awaited (see Wakeup).
    SignalWait(SignalWait &&other) noexcept
        : sender(other.sender)
        , signal(other.signal)
        , timeout(other.timeout)
        , clock(other.clock)
        , token(std::move(other.token))
        , wakeup(std::move(other.wakeup))
    {
        Q_ASSERT(!other.alarm && !other.onStop);
    }
    SignalWait &operator=(SignalWait &&) = delete;

    // The stop callback goes first: its destructor waits for a callback running on another
    // thread. The connection ends with the wakeup's receiver.
    ~SignalWait()
    {
        onStop.reset();
        alarm.reset();
    }

    bool await_ready()
    {
        if (token.stop_requested())
            return wakeup.settle(WaitOutcome::cancelled);
        if (timeout <= std::chrono::nanoseconds::zero())
            return wakeup.settle(WaitOutcome::timedOut);
        return false;
    }

    void await_suspend(std::coroutine_handle<> coroutine)
    {
        wakeup.suspend(coroutine);
        if (sender) {
            QObject::connect(
                sender.data(), signal, wakeup.receiver(),
                [this](const Args &...arguments) {
                    if (wakeup.settle(WaitOutcome::completed)) {
                        value.emplace(arguments...);
                        wakeup.resumeLater();
                    }
                },
                Qt::DirectConnection);
        }
        alarm = clock.wakeAfter(timeout, [this] {
            if (wakeup.settle(WaitOutcome::timedOut))
                wakeup.resumeNow();
        });
        onStop.emplace(token, OnStop {this});
    }

    WaitResult<Value> await_resume() { return {wakeup.outcome(), std::move(value)}; }

private:
    struct OnStop
    {
        SignalWait *awaiter;
        void operator()() const
        {
            if (awaiter->wakeup.settle(WaitOutcome::cancelled))
                awaiter->wakeup.resumeLater();
        }
    };

    QPointer<Object> sender;
    Signal signal;
    std::chrono::nanoseconds timeout;
    Clock &clock;
    std::stop_token token;
    Wakeup<WaitOutcome> wakeup;
    std::optional<Value> value;
    std::unique_ptr<ClockAlarm> alarm;
    std::optional<std::stop_callback<OnStop>> onStop;
};

// `co_await waitForSignal(socket, &QWebSocket::connected, 5s, clock, token)` waits for the next
// emission of `signal`, at most `timeout` on the clock's continuous time. The sender must live on
// the waiting thread. The coroutine resumes on the event-loop turn after the emission (never
// inside it) or after a stop request, and at once when the clock's alarm ends the wait. A sender
// destroyed during the wait can no longer complete it; the wait then times out. Signals with a
// private tag (QPrivateSignal) cannot be awaited this way.
template<typename Sender, typename Object, typename... Args>
requires std::derived_from<Sender, Object> && std::derived_from<Object, QObject>
    SignalWait<Object, Args...> waitForSignal(Sender *sender, void (Object::*signal)(Args...),
        std::chrono::nanoseconds timeout, Clock &clock, std::stop_token token)
{
    return SignalWait<Object, Args...>(sender, signal, timeout, clock, std::move(token));
}

} // namespace Quillo
