#pragma once

#include "Audio/SpeechSessionLeaseManaging.h"

#include <optional>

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
    void invalidate() override
    {
        ++invalidations;
        authToken.reset();
    }
    void updateAuthToken(const QString &token) override
    {
        if (token.isEmpty())
            return invalidate();
        authToken = token;
    }

    std::function<void()> onUnauthorized;
    int handlerInstalls = 0;
    int invalidations = 0;
    // The token it holds; a secret in real use, so tests compare it without printing it.
    std::optional<QString> authToken;
};

} // namespace Quillo
