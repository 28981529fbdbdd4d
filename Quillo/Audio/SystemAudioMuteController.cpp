#include "Audio/SystemAudioMuteController.h"

#include "Support/SharedCompletion.h"

namespace Quillo {

struct SystemAudioMuteController::State
{
    std::optional<OutputSetting> restoreAction;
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
    const OutputLowering lowering = behavior == SystemAudioBehavior::duck
        ? OutputLowering {OutputLowering::Kind::duck, duckFactor}
        : OutputLowering {OutputLowering::Kind::mute, 0.0f};
    const std::optional<OutputLowered> lowered = co_await outputs->lowerDefaultOutput(lowering);
    if (!lowered)
        co_return false;
    state->restoreAction = lowered->previous;
    co_return true;
}

QCoro::Task<> SystemAudioMuteController::writeBack(
    std::shared_ptr<AudioOutputControl> outputs, std::shared_ptr<State> state)
{
    const Turn turn(*state);
    co_await turn.waitForTheOneBefore();
    const std::optional<OutputSetting> action = std::exchange(state->restoreAction, std::nullopt);
    if (!action)
        co_return;
    // To the output that was changed, even when another one is the default by now; a failed
    // write is not retried.
    if (std::holds_alternative<OutputMuteSetting>(*action)) {
        const OutputMuteSetting previous = std::get<OutputMuteSetting>(*action);
        co_await outputs->setMuted(previous.output, previous.muted);
    } else {
        const OutputVolumeSetting previous = std::get<OutputVolumeSetting>(*action);
        co_await outputs->setVolume(previous.output, previous.volume);
    }
}

} // namespace Quillo
