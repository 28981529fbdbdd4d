#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <stop_token>

namespace Quillo {

// What a task that works on a QObject holds instead of the object: the object, weakly, and the
// task's stop token. It tests false once the task is cancelled or the object is gone, so that
//
//     co_await sleep(clock, 4s, self.stopToken());
//     if (!self)
//         co_return;
//     self->clearNotice();
//
// never touches a destroyed object and never acts after a cancellation.
template<typename T>
class TaskTarget
{
public:
    TaskTarget(T *target, std::stop_token token) : target(target), token(std::move(token)) { }

    explicit operator bool() const { return !target.isNull() && !token.stop_requested(); }
    bool isCancelled() const { return token.stop_requested(); }
    const std::stop_token &stopToken() const { return token; }

    T *get() const { return target.data(); }
    T *operator->() const
    {
        Q_ASSERT(target);
        return target.data();
    }
    T &operator*() const
    {
        Q_ASSERT(target);
        return *target;
    }

private:
    QPointer<T> target;
    std::stop_token token;
};

} // namespace Quillo
