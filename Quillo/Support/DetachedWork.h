#pragma once

#include "Support/SharedCompletion.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace Quillo {

// Runs the blocking `work(cancelled)` on a thread of its own while the calling thread only
// waits; the value comes back on the calling thread. Stopping `stop` ends the wait at once with
// none, sets `cancelled` for the work to give up, and drops what it still returns. Nothing joins
// the thread: unlike the global thread pool's work, which the application's end waits for, work
// nobody waits for any more never holds up the quit, however long a call of it hangs.
//
// Make `work` outside any co_await expression: GCC 12 destroys a lambda with captures made inside
// one twice (`co_await runDetached<T>([copy] { ... }, stop)` frees what `copy` holds twice), so a
// coroutine awaits a task that a plain function has started with its work.
template<typename T, typename Work>
QCoro::Task<std::optional<T>> runDetached(Work work, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return std::nullopt;
    // What the thread shares with the waiting side. The receiver lives on the waiting thread for
    // as long as the wait; the thread posts its value to it under the lock, and the wait takes
    // the receiver away under the same lock, so nothing is ever posted to one being deleted.
    struct Handoff
    {
        std::mutex mutex;
        QObject *receiver = nullptr;
        std::atomic<bool> cancelled {false};
    };
    struct Receiver
    {
        std::shared_ptr<Handoff> handoff = std::make_shared<Handoff>();
        QObject object;

        Receiver() { handoff->receiver = &object; }
        ~Receiver()
        {
            const std::lock_guard lock(handoff->mutex);
            handoff->receiver = nullptr;
        }
    };
    const auto completion = std::make_shared<SharedCompletion<T>>();
    const auto receiver = std::make_unique<Receiver>();
    std::thread([handoff = receiver->handoff, completion = completion.get(),
                    work = std::move(work)]() mutable {
        T value = work(std::as_const(handoff->cancelled));
        const std::lock_guard lock(handoff->mutex);
        if (!handoff->receiver)
            return;
        // Runs only while the receiver lives, and so the completion.
        QMetaObject::invokeMethod(
            handoff->receiver,
            [completion, value = std::move(value)]() mutable {
                completion->complete(std::move(value));
            },
            Qt::QueuedConnection);
    }).detach();
    const std::stop_callback onStop(
        stop, [handoff = receiver->handoff] { handoff->cancelled = true; });
    co_return co_await completion->wait(stop);
}

} // namespace Quillo
