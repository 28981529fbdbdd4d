#include "Audio/SystemAudioMuteController.h"

#include <algorithm>

namespace Quillo {

SystemAudioMuteController::SystemAudioMuteController(std::shared_ptr<AudioOutputControl> outputs)
    : outputs(std::move(outputs))
{ }

bool SystemAudioMuteController::applySystemAudioBehavior(SystemAudioBehavior behavior)
{
    if (behavior == SystemAudioBehavior::unchanged)
        return true;
    // The change of an earlier dictation is still in force: the output's value now is not the
    // one to go back to.
    if (restoreAction)
        return true;
    const std::optional<QString> output = outputs->defaultOutput();
    if (!output)
        return false;
    return behavior == SystemAudioBehavior::duck ? duck(*output) : mute(*output);
}

void SystemAudioMuteController::restore()
{
    const std::optional<RestoreAction> action = std::exchange(restoreAction, std::nullopt);
    if (!action)
        return;
    // To the output that was changed, even when another one is the default by now; a failed
    // write is not retried.
    if (const auto *previous = std::get_if<RestoreMute>(&*action))
        outputs->setMuted(previous->output, previous->muted);
    else if (const auto *previous = std::get_if<RestoreVolume>(&*action))
        outputs->setVolume(previous->output, previous->volume);
}

bool SystemAudioMuteController::duck(const QString &output)
{
    const std::optional<float> before = outputs->volume(output);
    if (!before)
        return false;
    const float target = std::max(std::min(*before * duckFactor, *before), 0.0f);
    if (target >= *before)
        return true;
    if (!outputs->setVolume(output, target))
        return false;
    restoreAction = RestoreVolume {output, *before};
    return true;
}

bool SystemAudioMuteController::mute(const QString &output)
{
    const std::optional<bool> wasMuted = outputs->isMuted(output);
    if (wasMuted && outputs->setMuted(output, true)) {
        restoreAction = RestoreMute {output, *wasMuted};
        return true;
    }
    // An output without a mute switch is silenced by its volume.
    const std::optional<float> before = outputs->volume(output);
    if (!before || !outputs->setVolume(output, 0.0f))
        return false;
    restoreAction = RestoreVolume {output, *before};
    return true;
}

} // namespace Quillo
