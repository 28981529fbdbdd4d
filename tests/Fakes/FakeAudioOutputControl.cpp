/*
 * Changes outputs held in a map and logs each successful change. Every operation passes the gate
 * before looking at any output, so changes a test makes while the gate is closed affect the
 * result. Lowering returns the previous setting for a later restore, an empty `OutputLowered` when
 * there was nothing to lower, or no value on failure.
 */
#include "Fakes/FakeAudioOutputControl.h"

#include <algorithm>

namespace Quillo {

QCoro::Task<> FakeAudioOutputControl::passGate()
{
    if (const auto held = gate)
        co_await held->wait({});
}

QCoro::Task<std::optional<OutputLowered>> FakeAudioOutputControl::lowerDefaultOutput(
    OutputLowering lowering)
{
    co_await passGate();
    const auto found = defaultName ? outputs.find(*defaultName) : outputs.end();
    if (found == outputs.end())
        co_return std::nullopt;
    const QString name = found->first;
    Output &output = found->second;
    const bool mute = lowering.kind == OutputLowering::Kind::mute;
    // Without a mute switch that can be both read and written, muting falls through to setting the
    // volume to 0.
    if (mute && output.muteReadable && output.muteWritable) {
        const bool before = output.muted;
        output.muted = true;
        writes.push_back({name, std::nullopt, true});
        co_return OutputLowered {OutputMuteSetting {name, before}};
    }
    if (!output.volumeReadable)
        co_return std::nullopt;
    const float before = output.volume;
    // Clamped between 0 and the current volume: 0.8 with a kept share of 0.25 gives 0.2, while a
    // share of 1.5 gives 0.8 and so changes nothing.
    const float target
        = mute ? 0.0f : std::max(std::min(before * lowering.keptShare, before), 0.0f);
    if (!mute && target >= before)
        co_return OutputLowered {};
    // Checked after the no-change case, so a read-only volume fails just when a write is needed.
    if (!output.volumeWritable)
        co_return std::nullopt;
    output.volume = target;
    writes.push_back({name, target, std::nullopt});
    co_return OutputLowered {OutputVolumeSetting {name, before}};
}

QCoro::Task<bool> FakeAudioOutputControl::setVolume(QString output, float volume)
{
    co_await passGate();
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.volumeWritable)
        co_return false;
    found->second.volume = volume;
    writes.push_back({output, volume, std::nullopt});
    co_return true;
}

QCoro::Task<bool> FakeAudioOutputControl::setMuted(QString output, bool muted)
{
    co_await passGate();
    const auto found = outputs.find(output);
    // Readability does not matter here, unlike in lowerDefaultOutput(), which must read the old
    // state first.
    if (found == outputs.end() || !found->second.muteWritable)
        co_return false;
    found->second.muted = muted;
    writes.push_back({output, std::nullopt, muted});
    co_return true;
}

} // namespace Quillo
