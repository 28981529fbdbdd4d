#pragma once

#include "Platform/MicrophoneAccess.h"

namespace Quillo {

// The microphone permission as a plain value. A request answers at once with `requestAnswer`
// and, like a user's choice, settles the authorization to match.
class FakeMicrophoneAccess final : public MicrophoneAccess
{
public:
    MicrophoneAuthorization authorization() const override { return current; }
    QCoro::Task<bool> requestAccess() override
    {
        ++requests;
        current
            = requestAnswer ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
        co_return requestAnswer;
    }

    MicrophoneAuthorization current = MicrophoneAuthorization::notDetermined;
    bool requestAnswer = true;
    int requests = 0;
};

} // namespace Quillo
