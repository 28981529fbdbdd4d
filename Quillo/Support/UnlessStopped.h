#pragma once

#include "Support/SharedCompletion.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace Quillo {

// Gives `completion` the value of `task` once the task ends, holding `owner` (what the task works
// with) as long as it runs. The returned coroutine may be dropped: it runs on, unowned, to its end.
template<typename T>
QCoro::Task<> completeWhenDone(QCoro::Task<T> task, std::shared_ptr<SharedCompletion<T>> completion,
    std::shared_ptr<const void> owner = {})
{
    completion->complete(co_await std::move(task));
}

inline QCoro::Task<> completeWhenDone(QCoro::Task<> task,
    std::shared_ptr<SharedCompletion<bool>> completion, std::shared_ptr<const void> owner = {})
{
    co_await std::move(task);
    completion->complete(true);
}

// Awaits `task` unless `stop` is requested first: then the wait ends on the next event-loop turn
// with none, and the task runs on, unowned, to its own end, its value dropped. For the waits
// that cannot be abandoned themselves (another program, a bus call, a worker thread), so that
// whoever waits on them still ends at a stop. `owner` is held until the task ends; whatever else
// the task works with must outlive it.
template<typename T>
QCoro::Task<std::optional<T>> unlessStopped(
    QCoro::Task<T> task, std::stop_token stop, std::shared_ptr<const void> owner = {})
{
    const auto completion = std::make_shared<SharedCompletion<T>>();
    completeWhenDone(std::move(task), completion, std::move(owner));
    co_return co_await completion->wait(std::move(stop));
}

// unlessStopped() for a task without a value: whether it ended before the stop.
inline QCoro::Task<bool> unlessStopped(
    QCoro::Task<> task, std::stop_token stop, std::shared_ptr<const void> owner = {})
{
    const auto completion = std::make_shared<SharedCompletion<bool>>();
    completeWhenDone(std::move(task), completion, std::move(owner));
    co_return (co_await completion->wait(std::move(stop))).has_value();
}

} // namespace Quillo
