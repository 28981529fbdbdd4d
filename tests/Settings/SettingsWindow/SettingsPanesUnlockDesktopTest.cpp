#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct PaneUnlockCase
{
    const char *name;
    // The result goes to the copy panel; otherwise the session is cancelled while connecting.
    bool copied;
};

class SettingsPanesUnlockDesktopTest
    : public SettingsWindowFixture
    , public ::testing::WithParamInterface<PaneUnlockCase>
{ };

// The audio pane's choices are locked during a dictation and usable again once it has ended,
// also when the dictation's tasks end after its phase is back to idle.
TEST_P(SettingsPanesUnlockDesktopTest, TheAudioChoicesAreUsableAgainAfterADictation)
{
    keychain->token = u"stored-token"_s;
    model = makeModel();
    ASSERT_EQ(model->selectWritingStyle(u"direct"_s), std::nullopt);
    inserter->hasField = false;
    showSettings(SettingsDestination::audio);
    // How many of the pane's three choices can be used.
    const auto enabled = [this] {
        int usable = 0;
        for (const char16_t *name :
            {u"settings.audio-cues", u"settings.system-audio", u"settings.microphone"})
            usable += find(QString::fromUtf16(name))->isEnabled() ? 1 : 0;
        return usable;
    };
    ASSERT_EQ(enabled(), 3);

    if (GetParam().copied) {
        driveSession(*model, DictationPhase::Kind::listening);
        EXPECT_EQ(enabled(), 0);
        clock.advance(1s);
        model->finishDictation();
        clients.made.back()->finishReply.resolve(RealtimeTranscript {u"hello"_s, std::nullopt});
    } else {
        driveSession(*model, DictationPhase::Kind::connecting);
        EXPECT_EQ(enabled(), 0);
        model->cancelDictation();
    }
    processPendingEvents();
    ASSERT_TRUE(model->canChangeSettings());
    EXPECT_EQ(enabled(), 3);
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsPanesUnlockDesktopTest,
    ::testing::Values(PaneUnlockCase {"CopyPanel", true}, PaneUnlockCase {"Cancel", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
