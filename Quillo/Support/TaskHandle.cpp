/*
 * Ties a task's stop source to its owning handle. The coroutine shares the state, so the state
 * outlives a handle that is destroyed or detached, and a moved-from handle is left empty with
 * nothing to cancel.
 */
#include "Support/TaskHandle.h"

#include <utility>

namespace Quillo {

TaskHandle::TaskHandle(QUuid id, std::shared_ptr<State> state) : taskId(id), state(std::move(state))
{ }

TaskHandle::TaskHandle(TaskHandle &&other) noexcept
    : taskId(std::exchange(other.taskId, QUuid())), state(std::move(other.state))
{ }

TaskHandle &TaskHandle::operator=(TaskHandle &&other) noexcept
{
    if (this != &other) {
        // The task held so far must be stopped before its state is replaced, or it would run on
        // unowned.
        cancel();
        taskId = std::exchange(other.taskId, QUuid());
        state = std::move(other.state);
    }
    return *this;
}

TaskHandle::~TaskHandle()
{
    cancel();
}

void TaskHandle::cancel()
{
    if (state)
        state->source.request_stop();
}

bool TaskHandle::isCancelled() const
{
    return state && state->source.stop_requested();
}

bool TaskHandle::isFinished() const
{
    return !state || state->finished;
}

void TaskHandle::detach()
{
    taskId = QUuid();
    state.reset();
}

void TaskHandle::NextTurn::await_suspend(std::coroutine_handle<> coroutine)
{
    wakeup.suspend(coroutine);
    // Nothing else competes to end this wait, so it is settled here and only the resumption is put
    // off.
    wakeup.settle(true);
    wakeup.resumeLater();
}

} // namespace Quillo
