#pragma once

#include "Fakes/EventLoop.h"

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>

// Driving coroutines from a test: the test's thread runs the Qt event loop by hand until the
// awaited thing happens; the hang limit of EventLoop.h ends a task that never does.

namespace Quillo {

// A coroutine started at once and left running while the test goes on: the test can act in the
// middle (cancel, advance a clock, let a server answer) and collect the result later.
template<typename T>
class RunningTask
{
public:
    explicit RunningTask(QCoro::Task<T> task) : outcome(std::make_shared<std::optional<T>>())
    {
        keep(std::move(task), outcome);
    }

    bool isFinished() const { return outcome->has_value(); }
    // Processes events until the task has finished; a task still running after the limit ends
    // the test program with a message (the task's frame may refer to the test's locals).
    T &wait(std::chrono::milliseconds limit = hangLimit)
    {
        if (!processEventsUntil([this] { return isFinished(); }, limit))
            qFatal("RunningTask: the task did not finish");
        return **outcome;
    }
    // Only after the task has finished.
    T &result()
    {
        Q_ASSERT(isFinished());
        return **outcome;
    }

private:
    // A QCoro::Task whose handle is dropped runs on and frees itself when it ends.
    static QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> outcome)
    {
        outcome->emplace(co_await std::move(task));
    }

    std::shared_ptr<std::optional<T>> outcome;
};

template<>
class RunningTask<void>
{
public:
    explicit RunningTask(QCoro::Task<> task) : finished(std::make_shared<bool>(false))
    {
        keep(std::move(task), finished);
    }

    bool isFinished() const { return *finished; }
    void wait(std::chrono::milliseconds limit = hangLimit)
    {
        if (!processEventsUntil([this] { return isFinished(); }, limit))
            qFatal("RunningTask: the task did not finish");
    }

private:
    static QCoro::Task<> keep(QCoro::Task<> task, std::shared_ptr<bool> finished)
    {
        co_await std::move(task);
        *finished = true;
    }

    std::shared_ptr<bool> finished;
};

// Runs a coroutine to its end and returns its result: `auto result = runTask(client.send(...));`.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = hangLimit)
{
    RunningTask<T> running(std::move(task));
    if constexpr (std::same_as<T, void>)
        running.wait(limit);
    else
        return std::move(running.wait(limit));
}

} // namespace Quillo
