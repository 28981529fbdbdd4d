#pragma once

#include "Support/TaskTarget.h"
#include "Support/Wakeup.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>

namespace Quillo {

// A cancellable piece of asynchronous work: a coroutine run on the calling thread's event loop
// with a stop token, identified by a QUuid.
//
// Cancellation is cooperative. A suspended coroutine cannot be abandoned, so cancel() only
// requests a stop: the sleeps and waits of Support/ then wake at once with `cancelled`, and the
// coroutine itself must check its token after EVERY co_await and return when a stop was
// requested, before it touches anything:
//
//     const auto outcome = co_await sleep(clock, 500ms, token);
//     if (token.stop_requested())
//         co_return;
//
// The same holds for everything that may have changed while the coroutine was suspended: the
// object it works on (start it with the object and test the TaskTarget it receives, which covers
// both) and ids such as the current session's must be checked after each co_await, not once at
// the start.
//
// The body starts on the next event-loop turn, never inside start(), so that the caller has
// stored the handle and its ids before any of the body runs; a task cancelled before its first
// turn still runs and finds its token stopped. The body (a lambda and its captures) lives until
// the coroutine ends, so captures stay valid across suspensions.
//
// Destroying or reassigning a handle cancels its task; detach() lets the task run on, unowned.
class TaskHandle
{
public:
    TaskHandle() = default;
    TaskHandle(TaskHandle &&other) noexcept;
    TaskHandle &operator=(TaskHandle &&other) noexcept;
    ~TaskHandle();

    // `body(std::stop_token)` returns a QCoro::Task<>.
    template<typename Body>
    requires std::invocable<Body &, std::stop_token>
    [[nodiscard]] static TaskHandle start(Body body, QUuid id = QUuid::createUuid())
    {
        auto state = std::make_shared<State>();
        run(std::move(body), state);
        return TaskHandle(id, std::move(state));
    }

    // `body(TaskTarget<Target>)` returns a QCoro::Task<>. The body does not run at all when the
    // target is gone by the task's first turn.
    template<typename Target, typename Body>
    requires std::derived_from<Target, QObject> && std::invocable<Body &, TaskTarget<Target>>
    [[nodiscard]] static TaskHandle start(Target *target, Body body, QUuid id = QUuid::createUuid())
    {
        return start(
            [target = QPointer<Target>(target), body = std::move(body)](
                std::stop_token token) mutable -> QCoro::Task<> {
                if (target)
                    co_await std::invoke(body, TaskTarget<Target>(target.data(), std::move(token)));
            },
            id);
    }

    // Null when the handle holds no task.
    QUuid id() const { return taskId; }
    // Requests a stop. Idempotent; harmless on a finished task and on an empty handle.
    void cancel();
    bool isCancelled() const;
    // True once the body has returned, and for an empty handle.
    bool isFinished() const;
    // Lets the task run on without an owner; the handle becomes empty.
    void detach();

private:
    struct State
    {
        std::stop_source source;
        std::atomic<bool> finished {false};
    };

    // Marks the task finished when the body's scope ends, by return or by exception.
    struct FinishMark
    {
        State &state;
        ~FinishMark() { state.finished = true; }
    };

    // Resumes the coroutine on the next turn of its thread's event loop.
    class NextTurn
    {
    public:
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> coroutine);
        void await_resume() const noexcept { }

    private:
        Wakeup<bool> wakeup;
    };

    TaskHandle(QUuid id, std::shared_ptr<State> state);

    // Started eagerly and left to destroy itself when it ends; `body` lives in its frame.
    template<typename Body>
    static QCoro::Task<> run(Body body, std::shared_ptr<State> state)
    {
        const FinishMark mark {*state};
        co_await NextTurn {};
        co_await std::invoke(body, state->source.get_token());
    }

    QUuid taskId;
    std::shared_ptr<State> state;
};

} // namespace Quillo
