#pragma once

#include "Platform/AudioOutputControl.h"

#include <QString>

#include <map>
#include <vector>

namespace Quillo {

// Sound outputs in memory. Each output can be made to refuse reads or writes of its volume or
// mute switch, as a missing device property or a failing server would.
class FakeAudioOutputControl final : public AudioOutputControl
{
public:
    struct Output
    {
        float volume = 1.0f;
        bool muted = false;
        bool volumeReadable = true;
        bool volumeWritable = true;
        bool muteReadable = true;
        bool muteWritable = true;
    };
    struct Write
    {
        QString output;
        // Exactly one is set.
        std::optional<float> volume;
        std::optional<bool> muted;

        bool operator==(const Write &) const = default;
    };

    std::optional<QString> defaultOutput() override { return defaultName; }
    std::optional<float> volume(const QString &output) override;
    std::optional<bool> isMuted(const QString &output) override;
    bool setVolume(const QString &output, float volume) override;
    bool setMuted(const QString &output, bool muted) override;

    std::map<QString, Output> outputs;
    std::optional<QString> defaultName;
    // Every write that succeeded, in order.
    std::vector<Write> writes;
};

} // namespace Quillo
