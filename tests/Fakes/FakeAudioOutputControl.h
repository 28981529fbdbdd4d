#pragma once

#include "Platform/AudioOutputControl.h"
#include "Support/SharedCompletion.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace Quillo {

// Sound outputs in memory. Each output can be made to refuse reads or writes of its volume or
// mute switch, as a missing device property or a failing server would. Every question is answered
// at once, or once the test opens `gate` when one is set, as a busy server would.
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

    QCoro::Task<std::optional<OutputLowered>> lowerDefaultOutput(OutputLowering lowering) override;
    QCoro::Task<bool> setVolume(QString output, float volume) override;
    QCoro::Task<bool> setMuted(QString output, bool muted) override;

    // Holds every answer until `gate` is completed.
    void closeGate() { gate = std::make_shared<SharedCompletion<std::monostate>>(); }
    void openGate() { gate->complete({}); }

    std::map<QString, Output> outputs;
    std::optional<QString> defaultName;
    // Every write that succeeded, in order.
    std::vector<Write> writes;

private:
    QCoro::Task<> passGate();

    std::shared_ptr<SharedCompletion<std::monostate>> gate;
};

} // namespace Quillo
