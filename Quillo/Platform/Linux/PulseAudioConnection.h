#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

namespace Quillo {

// One client connection to a PulseAudio server (PulseAudio itself or PipeWire's), made and kept
// on libpulse's own thread. Callers on other threads use the context only while holding the
// loop's lock (`Lock`), and wait for answers only with a time-out, so that a hung server can
// never hold them up for long. The program makes one and shares it among every user of the sound
// server (microphone, devices, outputs, cues): one client and one libpulse thread in all, each
// user watching the connection's state through its own `StateWatch`. A task asks without waiting
// at all (`ask`, `expect`): the question, and every question that follows from its answer
// (`Answer::follow`), goes out on libpulse's thread, and only the chain's outcome comes back to
// the task's thread, as a finished future.
class PulseAudioConnection final
{
public:
    enum class State {
        connecting,
        ready,
        // The attempt failed or the connection was lost; `reconnect` tries again.
        failed,
    };
    // Called with the loop locked whenever an attempt has ended or the connection was lost (on
    // libpulse's thread), and once when watching starts on a connection that has settled.
    using StateHandler = std::function<void(State state)>;
    // libpulse's `pa_context_success_cb_t`.
    using SuccessCallback = void (*)(pa_context *context, int success, void *userdata);

    // How long a caller waits for the answer to a question: a local server answers within
    // milliseconds, so this only ends the wait for a hung one, which then counts as no answer.
    static constexpr std::chrono::milliseconds questionTimeout {500};

    // Starts libpulse's thread and a first attempt (never starting a server of its own).
    // `server` as libpulse takes it ("unix:/path/native"); empty for the session's default.
    explicit PulseAudioConnection(QByteArray server = {});
    // Disconnects and stops libpulse's thread. Not on libpulse's thread.
    ~PulseAudioConnection();

    PulseAudioConnection(const PulseAudioConnection &) = delete;
    PulseAudioConnection &operator=(const PulseAudioConnection &) = delete;

    State state() const { return currentState.load(); }
    // Starts a fresh attempt in the background unless connected or already trying. Never waits.
    void reconnect();
    // Reconnects when needed and waits at most `timeout` for the connection. Not with the loop
    // locked.
    bool waitUntilReady(std::chrono::milliseconds timeout);

    // Holds the loop's lock: libpulse's thread runs no callback meanwhile.
    class Lock
    {
    public:
        explicit Lock(PulseAudioConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        PulseAudioConnection &connection;
    };

    // Waits at most `timeout` for the connection (so not with the loop locked), then holds the
    // loop's lock like `Lock`.
    class ReadyLock
    {
    public:
        ReadyLock(PulseAudioConnection &connection, std::chrono::milliseconds timeout);
        ReadyLock(const ReadyLock &) = delete;
        ReadyLock &operator=(const ReadyLock &) = delete;

        // The connected context; null when there was no connection in time.
        pa_context *context() const { return connected; }

    private:
        const bool ready;
        const Lock lock;
        pa_context *const connected;
    };

    // Runs a handler for the connection's state changes while it lives. Made and destroyed on
    // any thread but libpulse's, without the loop locked; once it is destroyed, its handler no
    // longer runs.
    class StateWatch
    {
    public:
        StateWatch(PulseAudioConnection &connection, StateHandler handler);
        ~StateWatch();
        StateWatch(const StateWatch &) = delete;
        StateWatch &operator=(const StateWatch &) = delete;

    private:
        PulseAudioConnection &connection;
        std::uint64_t key;
    };

    // A yes-or-no answer that a task on another thread awaits: given on libpulse's thread by the
    // asker's own callbacks, or no by its deadline, whichever comes first; one deadline for the
    // whole chain of questions behind it. Made by `expect`.
    class Answer final : public std::enable_shared_from_this<Answer>
    {
    public:
        // What follows a completed operation, run on libpulse's thread with the loop locked, after
        // the operation's own callbacks: it gives the answer, follows the next operation, or
        // leaves the answer to another callback of the asker's.
        using Next = std::function<void()>;

        explicit Answer(PulseAudioConnection &connection);
        ~Answer();
        Answer(const Answer &) = delete;
        Answer &operator=(const Answer &) = delete;

        // With the loop locked. The first answer counts; the deadline ends with it, and a followed
        // operation still running is cancelled, so that its callbacks no longer run.
        void give(bool yes);
        // With the loop locked: once `operation` has completed, runs `next`, or gives yes without
        // one; gives no when there is no operation (it could not be sent), it is cancelled or
        // the connection goes.
        void follow(pa_operation *operation, Next next = {});
        // With the loop locked.
        bool isGiven() const { return given; }
        // Finished with the answer once it is given; awaited on any thread.
        QFuture<bool> future() const { return result; }

    private:
        friend class PulseAudioConnection;
        static void deadlinePassed(
            pa_mainloop_api *api, pa_time_event *event, const struct timeval *when, void *self);
        static void operationChanged(pa_operation *operation, void *self);
        // Stops following the operation, cancelling it when it still runs.
        void releaseOperation();

        PulseAudioConnection &connection;
        QPromise<bool> promise;
        const QFuture<bool> result;
        // Touched only with the loop locked.
        pa_time_event *deadline = nullptr;
        pa_operation *operation = nullptr;
        Next next;
        bool given = false;
    };
    // What a question does with the connected context: starts an operation whose callbacks
    // fill the asker's answer, and returns it (null when it could not be sent).
    using Question = std::function<pa_operation *(pa_context *context)>;
    using ContextUse = std::function<void(pa_context *context)>;

    // Not with the loop locked: an answer due within `timeout`, no once it has passed.
    std::shared_ptr<Answer> expect(std::chrono::milliseconds timeout);
    // Not with the loop locked. Runs `use` on the connected context with the loop locked as soon
    // as the connection is ready (at once when it is, else on libpulse's thread once the attempt
    // succeeds), unless `answer` has been given by then; gives no when the attempt fails.
    // Reconnects when needed; never waits.
    void whenReady(const std::shared_ptr<Answer> &answer, ContextUse use);
    // Not with the loop locked. Sends `question` once the connection is ready and ends on the
    // calling thread: true once its operation completed, false when it could not be asked or
    // `timeout` passed first (the operation is then cancelled, so its callbacks no longer run).
    // What the callbacks fill stays the asker's until the task ends. The thread never waits.
    QCoro::Task<bool> ask(Question question, std::chrono::milliseconds timeout);

    // With the loop locked: the context when it is connected, else null.
    pa_context *readyContext() const;
    // With the loop locked: waits until `done()` holds, at most `timeout`; false on time-out.
    // Every callback that changes what `done` reads must call `signal`.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout);
    // With the loop locked: waits for `operation` to end, at most `timeout`, and releases it; on
    // time-out it is cancelled, so its callback no longer runs. False when it did not complete.
    bool await(pa_operation *operation, std::chrono::milliseconds timeout);
    // With the loop locked: starts the operation `begin` makes, handing it the callback and its
    // data, and awaits it. True only when the server answered in time that it succeeded.
    bool awaitSuccess(
        const std::function<pa_operation *(SuccessCallback callback, void *userdata)> &begin,
        std::chrono::milliseconds timeout);
    // From a callback on libpulse's thread: wakes the waiters.
    void signal();

    // With the loop locked: disconnects `stream`, whose callbacks the caller has already
    // cleared, and releases the caller's reference. A stream the server is still making cannot
    // be disconnected yet, and would stay on the server, playing or recording, for as long as
    // the connection lasts: it keeps the reference until it is made, and is disconnected then.
    static void endStream(pa_stream *stream);

private:
    static void connectNow(pa_mainloop_api *api, void *self);
    static void contextStateChanged(pa_context *context, void *self);
    void settle(State state);
    void dropContext();
    // With the loop locked.
    void forget(const Answer &answer);

    const QByteArray server;
    pa_threaded_mainloop *const mainloop;
    // Touched only with the loop locked.
    pa_context *context = nullptr;
    bool shuttingDown = false;
    std::map<std::uint64_t, StateHandler> stateHandlers;
    std::uint64_t nextHandlerKey = 0;
    // Every answer not given yet, and those waiting for the connection with what they do on it.
    std::vector<std::shared_ptr<Answer>> unanswered;
    std::vector<std::pair<std::shared_ptr<Answer>, ContextUse>> waitingForConnection;
    std::atomic<State> currentState = State::connecting;
};

} // namespace Quillo
