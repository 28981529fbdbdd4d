#include "Support/DelayedAction.h"

#include "Support/Sleep.h"

namespace Quillo {

void DelayedAction::schedule(std::chrono::nanoseconds delay, std::function<void()> action)
{
    task = TaskHandle::start(
        [this, delay, action = std::move(action)](std::stop_token token) -> QCoro::Task<> {
            co_await sleep(clock, delay, token);
            // A stop comes from a replacement, a cancel or the destructor: `this` may be gone.
            if (token.stop_requested())
                co_return;
            // No longer pending while it runs, so that the action may schedule the next one.
            task.detach();
            action();
        });
}

} // namespace Quillo
