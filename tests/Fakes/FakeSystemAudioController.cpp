/*
 * Changes a simulated volume or mute and remembers the one value that restore() has to put back.
 */
#include "Fakes/FakeSystemAudioController.h"

namespace Quillo {

QCoro::Task<bool> FakeSystemAudioController::applySystemAudioBehavior(SystemAudioBehavior behavior)
{
    co_return apply(behavior);
}

bool FakeSystemAudioController::apply(SystemAudioBehavior behavior)
{
    calls.push_back(Call::apply);
    appliedBehaviors.push_back(behavior);
    // While a way back is held, a further behavior is recorded but changes nothing, so the
    // original value isn't overwritten.
    if (behavior == SystemAudioBehavior::unchanged || restoreAction)
        return true;
    if (behavior == SystemAudioBehavior::mute && canMute) {
        restoreAction = PreviousMute {muted};
        muted = true;
        return true;
    }
    // Muting without a settable mute also lands here: ducking takes 0.8 to 0.2, muting to 0.
    restoreAction = PreviousVolume {volume};
    volume = behavior == SystemAudioBehavior::duck ? volume * 0.25f : 0.0f;
    return true;
}

void FakeSystemAudioController::restore()
{
    calls.push_back(Call::restore);
    const auto action = std::exchange(restoreAction, std::nullopt);
    if (!action)
        return;
    if (const auto *mute = std::get_if<PreviousMute>(&*action))
        muted = mute->value;
    else
        volume = std::get<PreviousVolume>(*action).value;
}

} // namespace Quillo
