/*
 * Checks when an audio device notice disappears and which voice bar requests that causes. Time
 * moves through a manual clock alone. Each test shows a notice, calls settle() so that its expiry
 * is waiting before the clock advances, and compares what remains with the requests collected in
 * voiceBar.
 */
#include "App/AudioNotices.h"

#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeAudioInputDeviceManager.h"
#include "Fakes/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The notices of an idle session, recording every request for the voice bar.
class AudioNoticesTest : public testing::Test
{
protected:
    AudioNoticesTest()
    {
        QObject::connect(&notices, &AudioNotices::voiceBarVisibilityRequested, &notices,
            [this](bool visible) { voiceBar.push_back(visible); });
    }

    // Lets the scheduled expiries reach their first suspension.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    ManualClock clock;
    AudioNotices notices {std::make_shared<FakeAudioCapture>(),
        std::make_shared<FakeAudioInputDeviceManager>(),
        {.isListening = [] { return false; }, .isIdle = [] { return true; }}, clock};
    std::vector<bool> voiceBar;
};

TEST_F(AudioNoticesTest, ANewerAudioDeviceNoticeGetsItsOwnFourSeconds)
{
    notices.showAudioDeviceNotice(u"first"_s);
    settle();
    clock.advance(3s);
    notices.showAudioDeviceNotice(u"second"_s);
    settle();

    // This is second 4, when the first notice's time ends; the second, shown at second 3, must
    // last until second 7 and then send the single false.
    clock.advance(1s);
    EXPECT_EQ(notices.audioDeviceNotice(), u"second"_s);
    clock.advance(3s);
    EXPECT_EQ(notices.audioDeviceNotice(), std::nullopt);
    EXPECT_EQ(voiceBar, (std::vector<bool> {true, true, false}));
}

TEST_F(AudioNoticesTest, ClearingTheAudioDeviceNoticeLeavesTheVoiceBar)
{
    notices.showAudioDeviceNotice(u"notice"_s);
    settle();
    notices.clearAudioDeviceNotice();
    settle();
    clock.advance(5s);

    // Five seconds exceed a notice's lifetime, so a false from the expiry of the cleared notice
    // would show up here.
    EXPECT_EQ(notices.audioDeviceNotice(), std::nullopt);
    EXPECT_EQ(voiceBar, std::vector<bool> {true});
}

} // namespace
