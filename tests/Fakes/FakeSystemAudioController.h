#pragma once

#include "Audio/DictationSystemAudioControlling.h"

#include <optional>
#include <variant>
#include <vector>

namespace Quillo {

// One simulated output device whose volume and mute the controller changes and restores with
// the real controller's rules: one remembered way back, applies ignored while it is held.
class FakeSystemAudioController final : public DictationSystemAudioControlling
{
public:
    enum class Call { apply, restore };

    // Answers at once.
    QCoro::Task<bool> applySystemAudioBehavior(SystemAudioBehavior behavior) override;
    void restore() override;

    bool hasRestoreAction() const { return restoreAction.has_value(); }

    std::vector<Call> calls;
    std::vector<SystemAudioBehavior> appliedBehaviors;
    // The simulated output.
    float volume = 0.8f;
    bool muted = false;
    // False: the device has no settable mute, so muting sets the volume to 0.
    bool canMute = true;

private:
    bool apply(SystemAudioBehavior behavior);

    struct PreviousMute
    {
        bool value;
    };
    struct PreviousVolume
    {
        float value;
    };
    std::optional<std::variant<PreviousMute, PreviousVolume>> restoreAction;
};

} // namespace Quillo
