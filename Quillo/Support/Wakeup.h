#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <coroutine>
#include <memory>

namespace Quillo {

// The suspended side of one wait that several sources race to end (a deadline, a stop request, a
// signal): the first to settle it decides the outcome and resumes the coroutine; the others find
// it settled and do nothing. Awaiters own one as a member and tear their sources down in their
// destructor.
template<typename Outcome>
class Wakeup
{
public:
    Wakeup() = default;
    // The compiler may move an awaiter into the coroutine frame before awaiting it; a wakeup
    // moves only before it is suspended, when there is nothing but a possible early outcome.
    Wakeup(Wakeup &&other) noexcept : settled(other.settled.load()), result(other.result)
    {
        Q_ASSERT(!other.handle);
    }
    Wakeup &operator=(Wakeup &&) = delete;

    // On the coroutine's thread, before any source can settle.
    void suspend(std::coroutine_handle<> coroutine)
    {
        handle = coroutine;
        context = std::make_unique<QObject>();
    }

    // Any thread. Returns whether this call decided the outcome; only then may the caller resume.
    bool settle(Outcome outcome)
    {
        if (settled.exchange(true, std::memory_order_acq_rel))
            return false;
        result = outcome;
        return true;
    }

    // Resumes at once, on the coroutine's thread: for sources that fire from the top of the
    // event loop (clock alarms).
    void resumeNow() { handle.resume(); }

    // Any thread. Resumes on the coroutine's next event-loop turn: for sources that fire in the
    // middle of someone else's code (stop requests, signal emissions).
    void resumeLater()
    {
        QMetaObject::invokeMethod(
            context.get(), [coroutine = handle] { coroutine.resume(); }, Qt::QueuedConnection);
    }

    Outcome outcome() const { return result; }
    // Lives on the coroutine's thread for as long as the wait; connections made with it as
    // context end with the wait.
    QObject *receiver() const { return context.get(); }

private:
    std::coroutine_handle<> handle;
    std::unique_ptr<QObject> context;
    std::atomic<bool> settled {false};
    Outcome result {};
};

} // namespace Quillo
