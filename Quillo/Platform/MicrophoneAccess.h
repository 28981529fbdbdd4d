#pragma once

#include <QCoroTask>

namespace Quillo {

enum class MicrophoneAuthorization {
    // Not decided yet (on Linux: the first look for a sound server has not finished).
    notDetermined,
    denied,
    authorized,
};

// Whether this process may record from the microphone.
class MicrophoneAccess
{
public:
    virtual ~MicrophoneAccess() = default;

    // Answers at once from state kept current in the background; never waits for the system.
    virtual MicrophoneAuthorization authorization() const = 0;
    // Asks for access and completes, on the calling thread, with whether it was granted. Never
    // fails.
    virtual QCoro::Task<bool> requestAccess() = 0;
};

} // namespace Quillo
