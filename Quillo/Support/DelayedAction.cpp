#include "Support/DelayedAction.h"

#include "Support/Sleep.h"

namespace Quillo {

void DelayedAction::schedule(std::chrono::nanoseconds delay, std::function<void()> action)
{
    task = TaskHandle::start(
        [this, delay, action = std::move(action)](std::stop_token token) -> QCoro::Task<> {
            // A stop comes from a replacement, a cancel or the destructor, possibly before the
            // first turn: `this` may be gone before the sleep as after it.
            if (token.stop_requested())
                co_return;
            co_await sleep(clock, delay, token);
            if (token.stop_requested())
                co_return;
            // No longer pending while it runs, so that the action may schedule the next one.
            task.detach();
            action();
        });
}

} // namespace Quillo
