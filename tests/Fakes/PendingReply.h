#pragma once

#include "Support/Wakeup.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

// The answer to an operation of a fake, held back until the test gives it. The fake awaits
// `wait(token)`; the test calls `resolve(value)` (before or during the wait: an answer given early
// is kept for the next wait). The waiter resumes on the event-loop turn after the answer, or
// after a stop request, and then gets the value or none. One waiter at a time, on the test's
// thread.
template<typename T>
class PendingReply
{
    struct State
    {
        std::optional<T> value;
        Wakeup<bool> *waiter = nullptr;
    };

public:
    class [[nodiscard]] Awaiter
    {
    public:
        Awaiter(std::shared_ptr<State> state, std::stop_token token)
            : state(std::move(state)), token(std::move(token))
        { }
        Awaiter(Awaiter &&other) noexcept
            : state(other.state), token(other.token), wakeup(std::move(other.wakeup))
        { }
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter()
        {
            onStop.reset();
            if (state->waiter == &wakeup)
                state->waiter = nullptr;
        }

        bool await_ready() const { return state->value.has_value() || token.stop_requested(); }
        void await_suspend(std::coroutine_handle<> coroutine)
        {
            suspended = true;
            wakeup.suspend(coroutine);
            state->waiter = &wakeup;
            onStop.emplace(token, OnStop {this});
        }
        std::optional<T> await_resume()
        {
            // A stop wins over an answer that has not woken the waiter yet; the answer is kept.
            const bool answered = suspended ? wakeup.outcome() : !token.stop_requested();
            if (!answered || !state->value)
                return std::nullopt;
            return std::exchange(state->value, std::nullopt);
        }

    private:
        struct OnStop
        {
            Awaiter *awaiter;
            void operator()() const
            {
                if (awaiter->wakeup.settle(false))
                    awaiter->wakeup.resumeLater();
            }
        };

        std::shared_ptr<State> state;
        std::stop_token token;
        Wakeup<bool> wakeup;
        bool suspended = false;
        std::optional<std::stop_callback<OnStop>> onStop;
    };

    Awaiter wait(std::stop_token token) { return Awaiter(state, std::move(token)); }

    void resolve(T value)
    {
        state->value = std::move(value);
        if (state->waiter && state->waiter->settle(true))
            state->waiter->resumeLater();
    }

    bool isWaiting() const { return state->waiter != nullptr; }
    // An answer given and not yet taken.
    bool hasAnswer() const { return state->value.has_value(); }

private:
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace Quillo
