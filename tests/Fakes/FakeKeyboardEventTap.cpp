/*
 * Plays the keyboard for a worker's event thread through one State, shared by the fake and its
 * taps and guarded by a mutex. The test's calls queue a command or request a wake, and
 * waitForEvents() on the worker's thread takes it up and passes commands to the client. Before and
 * after handing something over, the test waits until the worker is blocked in its wait again with
 * nothing pending, so the work between two waits is over when a call returns, unless hangLimit
 * runs out. A single condition variable signals in both directions.
 */
#include "Fakes/FakeKeyboardEventTap.h"

#include "Fakes/EventLoop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace Quillo {

namespace {

// Queued among the key events, so the loss of the tap reaches the client in the order the test
// caused it.
struct Disable
{ };

} // namespace

struct FakeKeyboardEventTap::State
{
    mutable std::mutex mutex;
    // Threads wait on this for different conditions, so changes are announced with notify_all():
    // waking a single thread could pick one whose condition still fails.
    std::condition_variable changed;
    int tapsMade = 0;
    bool installFails = false;
    bool installHeld = false;
    // The tap between a successful install and its uninstall.
    const void *listening = nullptr;
    // The worker is blocked in a wait of the listening tap.
    bool waiting = false;
    bool wakeRequested = false;
    std::deque<std::variant<HotKeyEvent, Disable>> commands;
    // Sequence numbers of commands sent and handled, and the result of the last handled one.
    quint64 sent = 0;
    quint64 handled = 0;
    bool lastSwallowed = false;
    QList<GlobalShortcut> swallowable;

    // With the lock held: until the worker waits with nothing to do, or has no tap any more.
    bool waitUntilQuiet(std::unique_lock<std::mutex> &lock)
    {
        // The waiting flag alone is not enough: it stays true after a command is queued until the
        // worker gets to run. The result is false when hangLimit passes, and true without a tap,
        // so callers check listening themselves.
        return changed.wait_for(lock, hangLimit,
            [this] { return !listening || (waiting && commands.empty() && !wakeRequested); });
    }
};

class FakeKeyboardEventTap::Tap final : public KeyboardEventTap
{
public:
    explicit Tap(std::shared_ptr<State> state) : state(std::move(state)) { }

    bool install() override
    {
        std::unique_lock lock(state->mutex);
        // Goes on after hangLimit even if still held, so a forgotten hold does not block the
        // worker for good.
        state->changed.wait_for(lock, hangLimit, [this] { return !state->installHeld; });
        if (state->installFails)
            return false;
        state->listening = this;
        // Commands and wakes left from an earlier tap must not reach this one.
        state->commands.clear();
        state->wakeRequested = false;
        state->changed.notify_all();
        return true;
    }

    void uninstall() override
    {
        const std::lock_guard lock(state->mutex);
        // An older tap uninstalled late must not cut off the one that has replaced it.
        if (state->listening == this) {
            state->listening = nullptr;
            state->waiting = false;
            state->changed.notify_all();
        }
    }

    void waitForEvents(
        std::optional<std::chrono::nanoseconds> timeout, KeyboardEventTapClient &client) override
    {
        std::unique_lock lock(state->mutex);
        if (state->listening != this)
            return;
        // A timeout already over returns at once; a later one passes only when the test says.
        const bool block = !timeout || *timeout > std::chrono::nanoseconds(0);
        // A command or wake that arrived between two waits is taken at once instead of being slept
        // over.
        if (block && state->commands.empty() && !state->wakeRequested) {
            state->waiting = true;
            state->changed.notify_all();
            state->changed.wait(
                lock, [this] { return !state->commands.empty() || state->wakeRequested; });
            state->waiting = false;
        }
        // Cleared before the handlers run, so a wake() that comes during one ends the next wait
        // instead of being lost.
        state->wakeRequested = false;
        while (!state->commands.empty()) {
            const auto command = state->commands.front();
            state->commands.pop_front();
            // Handlers run unlocked: one that calls wake() or setSwallowableShortcuts() would
            // otherwise deadlock on the mutex.
            lock.unlock();
            bool swallowed = false;
            if (const auto *event = std::get_if<HotKeyEvent>(&command))
                swallowed = client.handleKeyEvent(*event);
            else
                client.handleTapDisabled();
            lock.lock();
            ++state->handled;
            state->lastSwallowed = swallowed;
        }
        state->changed.notify_all();
    }

    void wake() override
    {
        const std::lock_guard lock(state->mutex);
        state->wakeRequested = true;
        state->changed.notify_all();
    }

    void setSwallowableShortcuts(const QList<GlobalShortcut> &shortcuts) override
    {
        const std::lock_guard lock(state->mutex);
        state->swallowable = shortcuts;
    }

private:
    const std::shared_ptr<State> state;
};

FakeKeyboardEventTap::FakeKeyboardEventTap() : state(std::make_shared<State>()) { }

FakeKeyboardEventTap::~FakeKeyboardEventTap() = default;

KeyboardEventTapFactory FakeKeyboardEventTap::tapFactory()
{
    // Captures the state and not the fake, so the factory and its taps stay usable after the fake
    // is gone.
    return [state = state]() -> std::unique_ptr<KeyboardEventTap> {
        {
            const std::lock_guard lock(state->mutex);
            ++state->tapsMade;
        }
        return std::make_unique<Tap>(state);
    };
}

int FakeKeyboardEventTap::tapsMade() const
{
    const std::lock_guard lock(state->mutex);
    return state->tapsMade;
}

void FakeKeyboardEventTap::setInstallFails(bool fails)
{
    const std::lock_guard lock(state->mutex);
    state->installFails = fails;
}

void FakeKeyboardEventTap::holdInstall(bool held)
{
    const std::lock_guard lock(state->mutex);
    state->installHeld = held;
    state->changed.notify_all();
}

bool FakeKeyboardEventTap::isListening() const
{
    const std::lock_guard lock(state->mutex);
    return state->listening;
}

QList<GlobalShortcut> FakeKeyboardEventTap::swallowableShortcuts() const
{
    const std::lock_guard lock(state->mutex);
    // Uninstalling does not clear the list, so it can still be read afterwards.
    return state->swallowable;
}

std::optional<bool> FakeKeyboardEventTap::send(const HotKeyEvent &event)
{
    std::unique_lock lock(state->mutex);
    if (!state->waitUntilQuiet(lock) || !state->listening)
        return std::nullopt;
    state->commands.push_back(event);
    const quint64 number = ++state->sent;
    state->changed.notify_all();
    // The worker may let go of its tap before taking the event, which also counts as quiet. The
    // number tells the cases apart: for event 4, a handled count of 3 means there is no answer to
    // report.
    if (!state->waitUntilQuiet(lock) || state->handled < number)
        return std::nullopt;
    return state->lastSwallowed;
}

void FakeKeyboardEventTap::disableTap()
{
    std::unique_lock lock(state->mutex);
    if (!state->waitUntilQuiet(lock) || !state->listening)
        return;
    state->commands.push_back(Disable {});
    // Keeps sent in step with handled, which counts this command too. Otherwise, after one event
    // and one disable, handled would be 2 and the next event, also numbered 2, would pass for
    // handled before it was.
    ++state->sent;
    state->changed.notify_all();
    state->waitUntilQuiet(lock);
}

void FakeKeyboardEventTap::wakeWorker()
{
    std::unique_lock lock(state->mutex);
    if (!state->waitUntilQuiet(lock) || !state->listening)
        return;
    // No command is queued, so the worker's wait returns without calling the client, as it would
    // after a timeout.
    state->wakeRequested = true;
    state->changed.notify_all();
    state->waitUntilQuiet(lock);
}

} // namespace Quillo
