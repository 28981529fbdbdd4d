#pragma once

#include "Audio/AudioCaptureError.h"
#include "Audio/RealtimeTranscribing.h"
#include "Audio/RecordingArchiving.h"
#include "Support/Result.h"
#include "Support/TaskHandle.h"
#include "Support/Wakeup.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace Quillo {

// How the audio start of a recording ended: none once capture runs.
using AudioStartResult = std::optional<Failure<AudioCaptureFailure>>;

// The end of one task of a recording start-up, kept for whoever awaits it, before or after the
// task ends. The first value given is the one kept. Main thread only.
template<typename T>
class StartupTaskCompletion
{
public:
    class [[nodiscard]] Awaiter
    {
    public:
        Awaiter(StartupTaskCompletion &completion, std::stop_token token)
            : completion(completion), token(std::move(token))
        { }
        Awaiter(Awaiter &&other) noexcept
            : completion(other.completion), token(other.token), wakeup(std::move(other.wakeup))
        { }
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter()
        {
            onStop.reset();
            std::erase(completion.waiters, &wakeup);
        }

        bool await_ready() const { return completion.result.has_value() || token.stop_requested(); }
        void await_suspend(std::coroutine_handle<> coroutine)
        {
            wakeup.suspend(coroutine);
            completion.waiters.push_back(&wakeup);
            onStop.emplace(token, OnStop {this});
        }
        // None when the stop came first.
        std::optional<T> await_resume() const
        {
            if (token.stop_requested())
                return std::nullopt;
            return completion.result;
        }

    private:
        struct OnStop
        {
            Awaiter *awaiter;
            void operator()() const
            {
                if (awaiter->wakeup.settle(false))
                    awaiter->wakeup.resumeLater();
            }
        };

        StartupTaskCompletion &completion;
        std::stop_token token;
        Wakeup<bool> wakeup;
        std::optional<std::stop_callback<OnStop>> onStop;
    };

    // Resumes the waiters on the next event-loop turn.
    void complete(T value)
    {
        if (result)
            return;
        result = std::move(value);
        for (auto *waiter : std::exchange(waiters, {})) {
            if (waiter->settle(true))
                waiter->resumeLater();
        }
    }

    const std::optional<T> &value() const { return result; }
    // The task's value, or none when `token` is stopped first. The completion must outlive the
    // wait: hold it by its shared pointer.
    Awaiter wait(std::stop_token token) { return Awaiter(*this, std::move(token)); }

private:
    std::optional<T> result;
    std::vector<Wakeup<bool> *> waiters;
};

// One recording being started or running: its realtime client, its archive and the two tasks that
// prepare the client and start the audio. Provisional until a session claims it (`sessionID`).
// Dropping it cancels its tasks and nothing else; stopping the audio is the model's job.
class RecordingStartupContext final
{
public:
    RecordingStartupContext(std::shared_ptr<RealtimeTranscribing> realtimeClient,
        std::shared_ptr<RecordingArchiving> archive, std::optional<QUuid> sessionID);
    RecordingStartupContext(const RecordingStartupContext &) = delete;
    RecordingStartupContext &operator=(const RecordingStartupContext &) = delete;

    // Identifies this start-up in every asynchronous step.
    const QUuid id;
    const std::shared_ptr<RealtimeTranscribing> realtimeClient;
    // The session that claimed this start-up; none while it is provisional.
    std::optional<QUuid> sessionID;
    TaskHandle prepareTask;
    TaskHandle audioStartTask;
    // Shared with the task bodies, so a task that outlives the context still reports its end.
    const std::shared_ptr<StartupTaskCompletion<std::monostate>> prepareCompletion;
    const std::shared_ptr<StartupTaskCompletion<AudioStartResult>> audioStartCompletion;
    // Uptime taken just before capture started; none until capture runs.
    std::optional<std::chrono::nanoseconds> recordingStartedAt;
    // Pending until a session decides whether the history keeps the audio.
    const std::shared_ptr<RecordingArchiving> archive;
    bool historyStorageEnabled = false;
};

} // namespace Quillo
