/*
 * Checks the bridge between the platform's permission checks and the functions that dictation
 * calls to ask about them. The second test builds the access object from two fakes, gives up its
 * own pointers, and then changes the fakes through weak pointers to see that the answers follow.
 */
#include "Dictation/DictationPermissionAccess.h"

#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeMicrophoneAccess.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(DictationPermissionAccessTest, MicrophoneAuthorizationMapsToThePermission)
{
    EXPECT_EQ(microphonePermission(MicrophoneAuthorization::notDetermined),
        MicrophonePermission::unknown);
    EXPECT_EQ(microphonePermission(MicrophoneAuthorization::denied), MicrophonePermission::denied);
    EXPECT_EQ(
        microphonePermission(MicrophoneAuthorization::authorized), MicrophonePermission::granted);
}

TEST(DictationPermissionAccessTest, ProbesFollowThePlatformChecksAndKeepThemAlive)
{
    auto accessibility = std::make_shared<FakeAccessibilityPermission>();
    auto microphone = std::make_shared<FakeMicrophoneAccess>();
    const DictationPermissionAccess access
        = DictationPermissionAccess::probing(accessibility, microphone);
    // Weak pointers do not keep the fakes alive. Once the test drops its shared ones, the access
    // object alone can be holding them.
    const std::weak_ptr<FakeAccessibilityPermission> watchedAccessibility = accessibility;
    const std::weak_ptr<FakeMicrophoneAccess> watchedMicrophone = microphone;
    accessibility.reset();
    microphone.reset();
    ASSERT_FALSE(watchedAccessibility.expired());
    ASSERT_FALSE(watchedMicrophone.expired());
    // The temporary pointer ends with this line; the reference stays valid because the access
    // object still owns the fake.
    FakeMicrophoneAccess &fake = *watchedMicrophone.lock();

    EXPECT_FALSE(access.accessibility());
    watchedAccessibility.lock()->granted = true;
    EXPECT_TRUE(access.accessibility());

    EXPECT_EQ(access.microphone(), MicrophonePermission::unknown);

    // The answer to a request also settles the state: after a refusal the permission reads denied,
    // no longer unknown.
    fake.requestAnswer = false;
    EXPECT_FALSE(runTask(access.requestMicrophone()));
    EXPECT_EQ(access.microphone(), MicrophonePermission::denied);

    fake.requestAnswer = true;
    EXPECT_TRUE(runTask(access.requestMicrophone()));
    EXPECT_EQ(access.microphone(), MicrophonePermission::granted);
    EXPECT_EQ(fake.requests, 2);

    // The wait for the first accessibility answer ends with the platform's.
    watchedAccessibility.lock()->holdFirstAnswer();
    RunningTask<void> answered(access.accessibilityAnswered());
    // Gives the waiting task a chance to end too early, so the next check means something.
    processPendingEvents();
    EXPECT_FALSE(answered.isFinished());
    EXPECT_FALSE(access.accessibility());
    watchedAccessibility.lock()->giveFirstAnswer(true);
    answered.wait();
    EXPECT_TRUE(access.accessibility());
}

} // namespace
