#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/PrivateSoundServer.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The program's users share one connection: each still follows the server going and coming back.
TEST(PulseAudioSourceDirectoryDesktopTest, AWatcherNoticesTheServerComingBackForEveryUser)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const auto connection = std::make_shared<PulseAudioConnection>(server.address());
    PulseAudioSourceDirectory directory(connection);
    ASSERT_TRUE(directory.sources().has_value());
    int changes = 0;
    ASSERT_TRUE(directory.startWatching([&changes] { ++changes; }));
    // Made on a connection that has already settled.
    ManualClock clock;
    PulseAudioMicrophoneAccess microphone(connection, clock);
    EXPECT_EQ(microphone.authorization(), MicrophoneAuthorization::authorized);

    server.stop();
    EXPECT_TRUE(processEventsUntil(
        [&] { return microphone.authorization() == MicrophoneAuthorization::denied; }, 10s));
    ASSERT_TRUE(server.start());

    // Nobody asks the directory anything meanwhile: it looks for the server on its own.
    EXPECT_TRUE(processEventsUntil([&changes] { return changes > 0; }, 10s));
    EXPECT_TRUE(directory.sources().has_value());
    EXPECT_TRUE(processEventsUntil(
        [&] { return microphone.authorization() == MicrophoneAuthorization::authorized; }, 10s));
    directory.stopWatching();
}

TEST(PulseAudioSourceDirectoryDesktopTest, NoAnswerIsNotAnEmptyList)
{
    PrivateSoundServer server;
    PulseAudioSourceDirectory directory(std::make_shared<PulseAudioConnection>(server.address()));
    EXPECT_EQ(directory.sources(), std::nullopt);

    ASSERT_TRUE(server.start());
    const auto sources = directory.sources();
    ASSERT_TRUE(sources.has_value());
    EXPECT_FALSE(sources->isEmpty());
}

} // namespace
