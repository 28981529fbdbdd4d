#pragma once

#include "Support/Wakeup.h"

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Quillo {

// One outcome that any number of coroutines await, before or after it is given; each waiter
// can stop waiting on its own stop token while the others go on. The first value given is the
// one kept. Used on one thread; the waiters are resumed on its next event-loop turn.
template<typename T>
class SharedCompletion final : public std::enable_shared_from_this<SharedCompletion<T>>
{
public:
    class [[nodiscard]] Awaiter
    {
    public:
        Awaiter(std::shared_ptr<SharedCompletion> completion, std::stop_token token)
            : completion(std::move(completion)), token(std::move(token))
        { }
        Awaiter(Awaiter &&other) noexcept
            : completion(other.completion), token(other.token), wakeup(std::move(other.wakeup))
        { }
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter()
        {
            onStop.reset();
            std::erase(completion->waiters, &wakeup);
        }

        bool await_ready()
        {
            if (token.stop_requested())
                return wakeup.settle(false);
            return completion->result && wakeup.settle(true);
        }
        void await_suspend(std::coroutine_handle<> coroutine)
        {
            wakeup.suspend(coroutine);
            completion->waiters.push_back(&wakeup);
            onStop.emplace(token, OnStop {this});
        }
        // None when the stop came first.
        std::optional<T> await_resume() const
        {
            if (!wakeup.outcome())
                return std::nullopt;
            return completion->result;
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

        // Kept alive by the wait, even when its owner lets go of it meanwhile.
        std::shared_ptr<SharedCompletion> completion;
        std::stop_token token;
        Wakeup<bool> wakeup;
        std::optional<std::stop_callback<OnStop>> onStop;
    };

    void complete(T value)
    {
        if (result)
            return;
        result = std::move(value);
        for (Wakeup<bool> *waiter : std::exchange(waiters, {})) {
            if (waiter->settle(true))
                waiter->resumeLater();
        }
    }

    const std::optional<T> &value() const { return result; }
    // The value, or none when `token` stops this wait first. Made through its shared pointer.
    Awaiter wait(std::stop_token token)
    {
        return Awaiter(this->shared_from_this(), std::move(token));
    }

private:
    std::optional<T> result;
    std::vector<Wakeup<bool> *> waiters;
};

} // namespace Quillo
