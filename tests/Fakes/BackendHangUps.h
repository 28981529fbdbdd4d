#pragma once

#include "Emulators/DevelopmentBackend.h"

#include <chrono>

namespace Quillo {

// A way the backend ends a connection without replying. Qt's HTTP layer sends a request again
// after each of these unless it is kept from it.
struct BackendHangUp
{
    const char *name;
    BackendReply::HangUp hangUp;
    std::chrono::milliseconds delay;

    void applyTo(BackendReply &reply) const
    {
        reply.hangUp = hangUp;
        reply.delay = delay;
    }
};

inline constexpr BackendHangUp backendHangUps[] = {
    {"reset", BackendReply::HangUp::reset, std::chrono::milliseconds(0)},
    {"dropped", BackendReply::HangUp::drop, std::chrono::milliseconds(0)},
    {"closed at once", BackendReply::HangUp::close, std::chrono::milliseconds(0)},
    {"closed after 1.5 s", BackendReply::HangUp::close, std::chrono::milliseconds(1500)},
};

} // namespace Quillo
