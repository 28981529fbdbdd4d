#pragma once

#include "Audio/DictationSystemAudioControlling.h"
#include "Platform/AudioOutputControl.h"

#include <memory>

namespace Quillo {

// Ducks or mutes the default output while the user dictates and remembers exactly one way back.
// Used on the main thread, which keeps the way back and the order of the changes; each lowering
// (the default output found, read and written) runs whole on the sound server's side and comes
// back once, with the way back.
class SystemAudioMuteController final : public DictationSystemAudioControlling
{
public:
    // The output keeps this share of its volume while ducked.
    static constexpr float duckFactor = 0.25f;

    explicit SystemAudioMuteController(std::shared_ptr<AudioOutputControl> outputs);
    ~SystemAudioMuteController() override;

    // True also when nothing needed changing (`unchanged`, a way back already remembered, a
    // silent output to duck); false when the output could not be read or changed.
    QCoro::Task<bool> applySystemAudioBehavior(SystemAudioBehavior behavior) override;
    void restore() override;

private:
    // The way back and the order of the changes, shared with the changes being made, which may
    // outlive this object.
    struct State;
    class Turn;

    static QCoro::Task<bool> apply(std::shared_ptr<AudioOutputControl> outputs,
        std::shared_ptr<State> state, SystemAudioBehavior behavior);
    static QCoro::Task<> writeBack(
        std::shared_ptr<AudioOutputControl> outputs, std::shared_ptr<State> state);

    const std::shared_ptr<AudioOutputControl> outputs;
    const std::shared_ptr<State> state;
};

} // namespace Quillo
