#include "Fakes/FakeAudioOutputControl.h"

namespace Quillo {

QCoro::Task<> FakeAudioOutputControl::passGate()
{
    if (const auto held = gate)
        co_await held->wait({});
}

QCoro::Task<std::optional<QString>> FakeAudioOutputControl::defaultOutput()
{
    co_await passGate();
    // A copy: the compiler moves from a member named in co_return.
    const std::optional<QString> answer = defaultName;
    co_return answer;
}

QCoro::Task<std::optional<float>> FakeAudioOutputControl::volume(QString output)
{
    co_await passGate();
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.volumeReadable)
        co_return std::nullopt;
    co_return found->second.volume;
}

QCoro::Task<std::optional<bool>> FakeAudioOutputControl::isMuted(QString output)
{
    co_await passGate();
    const auto found = outputs.find(output);
    if (found == outputs.end() || !found->second.muteReadable)
        co_return std::nullopt;
    co_return found->second.muted;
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
    if (found == outputs.end() || !found->second.muteWritable)
        co_return false;
    found->second.muted = muted;
    writes.push_back({output, std::nullopt, muted});
    co_return true;
}

} // namespace Quillo
