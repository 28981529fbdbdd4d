/*
 * Checks that microphone authorization follows whether a PulseAudio server answers: authorized
 * with the session's server, denied with an address where none listens. Both tests let the first
 * answer settle, then request access and confirm that the state still agrees with the result.
 */
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"

#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

MicrophoneAuthorization settledAuthorization(const PulseAudioMicrophoneAccess &access)
{
    // The answer arrives through the event loop. If the wait gives up, notDetermined is returned
    // and the caller's comparison fails.
    processEventsUntil(
        [&] { return access.authorization() != MicrophoneAuthorization::notDetermined; });
    return access.authorization();
}

TEST(PulseAudioMicrophoneAccessDesktopTest, AuthorizedWhileTheSoundServerAnswers)
{
    ManualClock clock;
    PulseAudioMicrophoneAccess access(std::make_shared<PulseAudioConnection>(), clock);
    EXPECT_EQ(settledAuthorization(access), MicrophoneAuthorization::authorized);
    EXPECT_TRUE(runTask(access.requestAccess()));
    EXPECT_EQ(access.authorization(), MicrophoneAuthorization::authorized);
}

TEST(PulseAudioMicrophoneAccessDesktopTest, DeniedWithoutASoundServer)
{
    ManualClock clock;
    PulseAudioMicrophoneAccess access(
        std::make_shared<PulseAudioConnection>("unix:/nonexistent/pulse/native"), clock);
    EXPECT_EQ(settledAuthorization(access), MicrophoneAuthorization::denied);
    // The request looks again, and finds nothing again.
    EXPECT_FALSE(runTask(access.requestAccess()));
    EXPECT_EQ(access.authorization(), MicrophoneAuthorization::denied);
}

} // namespace
