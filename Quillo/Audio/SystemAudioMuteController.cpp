#include "Audio/SystemAudioMuteController.h"

#include "Support/SharedCompletion.h"

#include <algorithm>

namespace Quillo {

struct SystemAudioMuteController::State
{
    std::optional<RestoreAction> restoreAction;
    // Completed when the change asked for last has been made.
    std::shared_ptr<SharedCompletion<std::monostate>> lastChange;
};

// One change's place in the order: it waits for the change before it, and the next one waits
// until this one ends, however it ends.
class SystemAudioMuteController::Turn
{
public:
    explicit Turn(State &state)
        : before(
            std::exchange(state.lastChange, std::make_shared<SharedCompletion<std::monostate>>()))
        , own(state.lastChange)
    { }
    ~Turn() { own->complete({}); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    auto waitForTheOneBefore() const { return before->wait({}); }

private:
    const std::shared_ptr<SharedCompletion<std::monostate>> before;
    const std::shared_ptr<SharedCompletion<std::monostate>> own;
};

SystemAudioMuteController::SystemAudioMuteController(std::shared_ptr<AudioOutputControl> outputs)
    : outputs(std::move(outputs)), state(std::make_shared<State>())
{
    state->lastChange = std::make_shared<SharedCompletion<std::monostate>>();
    state->lastChange->complete({});
}

SystemAudioMuteController::~SystemAudioMuteController() = default;

QCoro::Task<bool> SystemAudioMuteController::applySystemAudioBehavior(SystemAudioBehavior behavior)
{
    return apply(outputs, state, behavior);
}

void SystemAudioMuteController::restore()
{
    // Runs on by itself; nobody waits for the way back.
    writeBack(outputs, state);
}

QCoro::Task<bool> SystemAudioMuteController::apply(std::shared_ptr<AudioOutputControl> outputs,
    std::shared_ptr<State> state, SystemAudioBehavior behavior)
{
    if (behavior == SystemAudioBehavior::unchanged)
        co_return true;
    const Turn turn(*state);
    co_await turn.waitForTheOneBefore();
    // The change of an earlier dictation is still in force: the output's value now is not the
    // one to go back to.
    if (state->restoreAction)
        co_return true;
    const std::optional<QString> output = co_await outputs->defaultOutput();
    if (!output)
        co_return false;
    // Named, not temporaries of the awaited calls: the compiler mishandles those.
    const QString name = *output;
    bool changed = false;
    if (behavior == SystemAudioBehavior::duck)
        changed = co_await duck(*outputs, *state, name);
    else
        changed = co_await mute(*outputs, *state, name);
    co_return changed;
}

QCoro::Task<> SystemAudioMuteController::writeBack(
    std::shared_ptr<AudioOutputControl> outputs, std::shared_ptr<State> state)
{
    const Turn turn(*state);
    co_await turn.waitForTheOneBefore();
    const std::optional<RestoreAction> action = std::exchange(state->restoreAction, std::nullopt);
    if (!action)
        co_return;
    // To the output that was changed, even when another one is the default by now; a failed
    // write is not retried.
    if (std::holds_alternative<RestoreMute>(*action)) {
        const RestoreMute previous = std::get<RestoreMute>(*action);
        co_await outputs->setMuted(previous.output, previous.muted);
    } else {
        const RestoreVolume previous = std::get<RestoreVolume>(*action);
        co_await outputs->setVolume(previous.output, previous.volume);
    }
}

QCoro::Task<bool> SystemAudioMuteController::duck(
    AudioOutputControl &outputs, State &state, QString output)
{
    const std::optional<float> before = co_await outputs.volume(output);
    if (!before)
        co_return false;
    const float target = std::max(std::min(*before * duckFactor, *before), 0.0f);
    if (target >= *before)
        co_return true;
    const bool lowered = co_await outputs.setVolume(output, target);
    if (!lowered)
        co_return false;
    state.restoreAction = RestoreVolume {output, *before};
    co_return true;
}

QCoro::Task<bool> SystemAudioMuteController::mute(
    AudioOutputControl &outputs, State &state, QString output)
{
    const std::optional<bool> wasMuted = co_await outputs.isMuted(output);
    if (wasMuted) {
        const bool muted = co_await outputs.setMuted(output, true);
        if (muted) {
            state.restoreAction = RestoreMute {output, *wasMuted};
            co_return true;
        }
    }
    // An output without a mute switch is silenced by its volume.
    const std::optional<float> before = co_await outputs.volume(output);
    if (!before)
        co_return false;
    const bool silenced = co_await outputs.setVolume(output, 0.0f);
    if (!silenced)
        co_return false;
    state.restoreAction = RestoreVolume {output, *before};
    co_return true;
}

} // namespace Quillo
