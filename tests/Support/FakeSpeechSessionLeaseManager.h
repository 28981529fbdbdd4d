#pragma once

#include "Audio/SpeechSessionLeaseManaging.h"

namespace Quillo {

// A lease manager without a backend: it records what the model does to it, and the test plays a
// 401 through `onUnauthorized`.
class FakeSpeechSessionLeaseManager final : public SpeechSessionLeaseManaging
{
public:
    void setOnUnauthorized(std::function<void()> handler) override
    {
        ++handlerInstalls;
        onUnauthorized = std::move(handler);
    }
    void invalidate() override { ++invalidations; }

    std::function<void()> onUnauthorized;
    int handlerInstalls = 0;
    int invalidations = 0;
};

} // namespace Quillo
