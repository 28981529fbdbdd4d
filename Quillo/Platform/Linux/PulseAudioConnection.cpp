/*
 * Keeps one client context on a libpulse threaded main loop and passes on how its connection
 * attempts end. connectNow makes the context on libpulse's thread, contextStateChanged follows it,
 * and settle hands the outcome to the state handlers, the queued uses and the blocked waiters.
 * Callers either block with a time-out through waitFor, or use an Answer, whose completed
 * operations each start the next step until give finishes the future. The loop's lock guards the
 * context, the handlers and the lists of answers, while the state is atomic and can be read
 * without it.
 */
#include "Platform/Linux/PulseAudioConnection.h"

#include <QCoroFuture>

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace Quillo {
namespace {

// Main loop timers take an absolute time, so the time-out is added to the current one: 500 ms
// becomes now plus 500,000 microseconds.
struct timeval timeFromNow(std::chrono::milliseconds timeout)
{
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
    return when;
}

// Lives on the stack of waitFor, which frees the timer pointing to it before returning.
struct Deadline
{
    pa_threaded_mainloop *mainloop;
    bool passed = false;
};

void deadlinePassed(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto *deadline = static_cast<Deadline *>(userdata);
    deadline->passed = true;
    pa_threaded_mainloop_signal(deadline->mainloop, 0);
}

// Lives on the stack of awaitSuccess; await cancels an operation that overruns, so the callback
// cannot write here after the return.
struct SuccessAnswer
{
    PulseAudioConnection *connection;
    bool succeeded = false;
};

void successArrived(pa_context *, int success, void *userdata)
{
    auto *answer = static_cast<SuccessAnswer *>(userdata);
    answer->succeeded = success != 0;
    answer->connection->signal();
}

} // namespace

PulseAudioConnection::PulseAudioConnection(QByteArray server)
    : server(std::move(server)), mainloop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_start(mainloop);
    // The first attempt counts as in flight from the start.
    pa_threaded_mainloop_lock(mainloop);
    // Only schedules the attempt: connectNow runs on libpulse's thread once the lock is free.
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(mainloop), &connectNow, this);
    pa_threaded_mainloop_unlock(mainloop);
}

PulseAudioConnection::~PulseAudioConnection()
{
    pa_threaded_mainloop_lock(mainloop);
    // Turns away an attempt already scheduled and new calls to expect, so that neither adds work
    // during the teardown.
    shuttingDown = true;
    // Walks a copy, because give removes each answer from the list through forget.
    for (const std::shared_ptr<Answer> &answer : std::vector(unanswered))
        answer->give(false);
    dropContext();
    pa_threaded_mainloop_unlock(mainloop);
    // The lock must be free by now: stopping waits for libpulse's thread, which may need it to
    // finish.
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

// Making a context reads the client configuration and the cookie, which the asking thread
// should not wait for: the attempt runs on libpulse's thread.
void PulseAudioConnection::reconnect()
{
    State expected = State::failed;
    // When several threads ask at once, only the one that turns failed into connecting schedules
    // an attempt.
    if (!currentState.compare_exchange_strong(expected, State::connecting))
        return;
    const Lock lock(*this);
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(mainloop), &connectNow, this);
}

bool PulseAudioConnection::waitUntilReady(std::chrono::milliseconds timeout)
{
    reconnect();
    if (state() != State::connecting)
        return state() == State::ready;
    const Lock lock(*this);
    waitFor([this] { return state() != State::connecting; }, timeout);
    return state() == State::ready;
}

PulseAudioConnection::Lock::Lock(PulseAudioConnection &connection) : connection(connection)
{
    pa_threaded_mainloop_lock(connection.mainloop);
}

PulseAudioConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(connection.mainloop);
}

// The members are initialised in their declared order: the wait comes first, as it takes the lock
// itself, and the context is looked up under the lock, since the connection may have been lost in
// between.
PulseAudioConnection::ReadyLock::ReadyLock(
    PulseAudioConnection &connection, std::chrono::milliseconds timeout)
    : ready(connection.waitUntilReady(timeout))
    , lock(connection)
    , connected(ready ? connection.readyContext() : nullptr)
{ }

PulseAudioConnection::StateWatch::StateWatch(PulseAudioConnection &connection, StateHandler handler)
    : connection(connection)
{
    // Held over both the first report and the registration, so no change can slip between them.
    const Lock lock(connection);
    key = connection.nextHandlerKey++;
    // A connection made before this watch has already announced how its attempt ended.
    if (const State current = connection.state(); current != State::connecting)
        handler(current);
    connection.stateHandlers.emplace(key, std::move(handler));
}

PulseAudioConnection::StateWatch::~StateWatch()
{
    const Lock lock(connection);
    connection.stateHandlers.erase(key);
}

pa_context *PulseAudioConnection::readyContext() const
{
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return nullptr;
    return context;
}

// Waiting releases the loop's lock, so callbacks can run and change what `done` reads. A signal
// wakes the waiters whatever it was meant for, hence the loop.
bool PulseAudioConnection::waitFor(
    const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(mainloop);
    Deadline deadline {mainloop};
    const struct timeval when = timeFromNow(timeout);
    pa_time_event *timer = api->time_new(api, &when, &deadlinePassed, &deadline);
    while (!done() && !deadline.passed)
        pa_threaded_mainloop_wait(mainloop);
    api->time_free(timer);
    // Asked once more, so that an answer arriving together with the deadline still counts.
    return done();
}

bool PulseAudioConnection::await(pa_operation *operation, std::chrono::milliseconds timeout)
{
    if (!operation)
        return false;
    const bool ended = waitFor(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    if (!ended)
        pa_operation_cancel(operation);
    // An operation cancelled above reads as cancelled here, so a time-out gives false.
    const bool completed = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return completed;
}

bool PulseAudioConnection::awaitSuccess(
    const std::function<pa_operation *(SuccessCallback callback, void *userdata)> &begin,
    std::chrono::milliseconds timeout)
{
    SuccessAnswer answer {this};
    // The answer is read only after await has returned true; a completed operation can still carry
    // the server's refusal.
    return await(begin(&successArrived, &answer), timeout) && answer.succeeded;
}

namespace {

// The state callback of a stream ended while the server was still making it.
void disconnectOnceMade(pa_stream *stream, void *)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    case PA_STREAM_UNCONNECTED:
    case PA_STREAM_CREATING:
        break;
    }
}

} // namespace

// Only a stream still being made outlives this call; in the other states the reference is released
// at once.
void PulseAudioConnection::endStream(pa_stream *stream)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_CREATING:
        // The reference goes once the server's answer has come and the stream has ended; a
        // connection that goes first ends it too.
        pa_stream_set_state_callback(stream, &disconnectOnceMade, nullptr);
        return;
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);
        break;
    case PA_STREAM_UNCONNECTED:
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        break;
    }
    pa_stream_unref(stream);
}

void PulseAudioConnection::signal()
{
    pa_threaded_mainloop_signal(mainloop, 0);
}

PulseAudioConnection::Answer::Answer(PulseAudioConnection &connection)
    : connection(connection), result(promise.future())
{
    promise.start();
}

PulseAudioConnection::Answer::~Answer() = default;

// Clears the timer, the operation and the next step before finishing the future, so nothing is
// left that could call back into this answer. Later calls return at once, which lets the deadline
// and the asker's callbacks compete freely.
void PulseAudioConnection::Answer::give(bool yes)
{
    if (given)
        return;
    given = true;
    // Held until the end: the connection's list may hold the last reference.
    const std::shared_ptr<Answer> self = shared_from_this();
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(connection.mainloop);
    if (pa_time_event *ending = std::exchange(deadline, nullptr))
        api->time_free(ending);
    releaseOperation();
    // What the chain's next step held goes with it.
    next = {};
    promise.addResult(yes);
    promise.finish();
    connection.forget(*this);
}

void PulseAudioConnection::Answer::follow(pa_operation *started, Next then)
{
    if (!started) {
        give(false);
        return;
    }
    // The chain is already over, for instance by its deadline, so the new operation is cancelled
    // and its reference released here.
    if (given) {
        pa_operation_cancel(started);
        pa_operation_unref(started);
        return;
    }
    // An answer follows one operation at a time; starting on the next lets go of the previous one.
    releaseOperation();
    operation = started;
    next = std::move(then);
    pa_operation_set_state_callback(operation, &operationChanged, this);
    // It may have ended before the callback was set.
    operationChanged(operation, this);
}

void PulseAudioConnection::Answer::releaseOperation()
{
    if (pa_operation *ending = std::exchange(operation, nullptr)) {
        // Cleared before cancelling, since the cancellation is itself a state change and would
        // give no through operationChanged.
        pa_operation_set_state_callback(ending, nullptr, nullptr);
        if (pa_operation_get_state(ending) == PA_OPERATION_RUNNING)
            pa_operation_cancel(ending);
        pa_operation_unref(ending);
    }
}

void PulseAudioConnection::Answer::deadlinePassed(
    pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    static_cast<Answer *>(self)->give(false);
}

void PulseAudioConnection::Answer::operationChanged(pa_operation *operation, void *self)
{
    auto *answer = static_cast<Answer *>(self);
    switch (pa_operation_get_state(operation)) {
    case PA_OPERATION_DONE: {
        answer->releaseOperation();
        // Held while the next step runs: a given answer leaves the connection's list.
        const std::shared_ptr<Answer> held = answer->shared_from_this();
        // Taken out before it runs, because the step may call follow, which stores a new one in
        // its place. Without a step, the completed operation means yes.
        if (const Next then = std::exchange(answer->next, {}))
            then();
        else
            answer->give(true);
        break;
    }
    case PA_OPERATION_CANCELLED:
        answer->give(false);
        break;
    case PA_OPERATION_RUNNING:
        break;
    }
}

// The timer holds a bare pointer to the answer. The list's reference keeps that valid until give
// frees the timer and then takes the answer off the list.
std::shared_ptr<PulseAudioConnection::Answer> PulseAudioConnection::expect(
    std::chrono::milliseconds timeout)
{
    auto answer = std::make_shared<Answer>(*this);
    const Lock lock(*this);
    if (shuttingDown) {
        answer->give(false);
        return answer;
    }
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(mainloop);
    const struct timeval when = timeFromNow(timeout);
    answer->deadline = api->time_new(api, &when, &Answer::deadlinePassed, answer.get());
    unanswered.push_back(answer);
    return answer;
}

// The state is read under the lock that settle also runs under, so a use is either queued before
// the attempt settles or sees its outcome here.
void PulseAudioConnection::whenReady(const std::shared_ptr<Answer> &answer, ContextUse use)
{
    reconnect();
    const Lock lock(*this);
    if (answer->isGiven())
        return;
    switch (state()) {
    case State::connecting:
        waitingForConnection.emplace_back(answer, std::move(use));
        break;
    case State::ready:
        if (pa_context *connected = readyContext())
            use(connected);
        else
            answer->give(false);
        break;
    case State::failed:
        answer->give(false);
        break;
    }
}

QCoro::Task<bool> PulseAudioConnection::ask(Question question, std::chrono::milliseconds timeout)
{
    // The deadline starts before the connection is ready, so connecting and asking share the one
    // time-out.
    const std::shared_ptr<Answer> answer = expect(timeout);
    // The waiting list holds the answer as long as this use.
    whenReady(answer, [answer = answer.get(), question = std::move(question)](pa_context *context) {
        // Followed without a next step: completion of the operation gives yes, and a null one
        // gives no.
        answer->follow(question(context));
    });
    const QFuture<bool> given = answer->future();
    co_return co_await given;
}

// Dropping the waiting entry also destroys its use, with whatever that captured.
void PulseAudioConnection::forget(const Answer &answer)
{
    std::erase_if(unanswered, [&](const auto &held) { return held.get() == &answer; });
    std::erase_if(
        waitingForConnection, [&](const auto &held) { return held.first.get() == &answer; });
}

void PulseAudioConnection::connectNow(pa_mainloop_api *api, void *self)
{
    auto *connection = static_cast<PulseAudioConnection *>(self);
    if (connection->shuttingDown)
        return;
    // A context that has failed cannot be connected again, so each attempt starts with a new one.
    connection->dropContext();
    connection->context = pa_context_new(api, "Quillo");
    if (!connection->context) {
        connection->settle(State::failed);
        return;
    }
    pa_context_set_state_callback(connection->context, &contextStateChanged, self);
    const char *serverName
        = connection->server.isEmpty() ? nullptr : connection->server.constData();
    // A refusal at once is settled here; otherwise the outcome arrives later through
    // contextStateChanged.
    if (pa_context_connect(connection->context, serverName, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        connection->settle(State::failed);
}

void PulseAudioConnection::contextStateChanged(pa_context *context, void *self)
{
    auto *connection = static_cast<PulseAudioConnection *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->settle(State::ready);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->settle(State::failed);
        break;
    // The steps between connecting and ready change nothing for callers, who go on seeing
    // connecting.
    default:
        break;
    }
}

// Stores the state first, so the handlers, the queued uses and the woken waiters all read the new
// one.
void PulseAudioConnection::settle(State state)
{
    currentState = state;
    for (const auto &[key, handler] : stateHandlers)
        handler(state);
    // The list is emptied before the walk: a use may give its answer, and forget would otherwise
    // erase from the list being walked.
    for (auto &[answer, use] : std::exchange(waitingForConnection, {})) {
        if (answer->isGiven())
            continue;
        if (pa_context *connected = readyContext())
            use(connected);
        else
            answer->give(false);
    }
    // Wakes waitUntilReady, whose condition reads the state.
    signal();
}

void PulseAudioConnection::dropContext()
{
    if (!context)
        return;
    // Cleared first, since disconnecting ends the context and would otherwise be reported as a
    // failed connection.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

} // namespace Quillo
