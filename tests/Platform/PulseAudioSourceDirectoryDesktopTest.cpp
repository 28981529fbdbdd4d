#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/PrivateSoundServer.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
        [&] { return microphone.authorization() == MicrophoneAuthorization::denied; }));
    ASSERT_TRUE(server.start());

    // Nobody asks the directory anything meanwhile: it looks for the server on its own.
    EXPECT_TRUE(processEventsUntil([&changes] { return changes > 0; }));
    EXPECT_TRUE(directory.sources().has_value());
    EXPECT_TRUE(processEventsUntil(
        [&] { return microphone.authorization() == MicrophoneAuthorization::authorized; }));
    directory.stopWatching();
}

const QString freshMicrophone = u"quillo_fresh_mic"_s;

std::optional<AudioSource> listedSource(const AudioSourceListing &listing, const QString &uid)
{
    for (const AudioSource &source : listing.sources) {
        if (source.uid == uid)
            return source;
    }
    return std::nullopt;
}

// While watching, a listing asked for right after the server changed already shows the change,
// whether or not the directory's copy of the listing has caught up with it.
TEST(PulseAudioSourceDirectoryDesktopTest, AListingRightAfterAChangeShowsIt)
{
    struct Case
    {
        const char *change;
        // The microphone is there before the change.
        bool plugged;
        QStringList command;
        std::function<bool(const AudioSourceListing &listing)> shows;
    };
    const Case cases[] = {
        {"a source added", false,
            {u"load-module"_s, u"module-null-source"_s, u"source_name="_s + freshMicrophone},
            [](const AudioSourceListing &listing) {
                return listedSource(listing, freshMicrophone).has_value();
            }},
        {"a source removed", true, {u"unload-module"_s, u"module-null-source"_s},
            [](const AudioSourceListing &listing) {
                return !listedSource(listing, freshMicrophone);
            }},
        {"the default changed", true, {u"set-default-source"_s, freshMicrophone},
            [](const AudioSourceListing &listing) {
                const auto microphone = listedSource(listing, freshMicrophone);
                return microphone && listing.defaultSourceID == microphone->id;
            }},
    };
    for (const Case &testCase : cases) {
        // Held: libpulse's thread has not read the server's notice yet when the listing is asked.
        for (const bool noticeUnread : {false, true}) {
            SCOPED_TRACE(testCase.change);
            SCOPED_TRACE(noticeUnread ? "notice unread" : "notice read");
            PrivateSoundServer server;
            ASSERT_TRUE(server.start());
            if (testCase.plugged) {
                ASSERT_FALSE(server
                                 .pactl({u"load-module"_s, u"module-null-source"_s,
                                     u"source_name="_s + freshMicrophone})
                                 .isEmpty());
                // A microphone outranks the output's monitor, which the test makes the default.
                server.pactl({u"set-default-source"_s, u"private_sink.monitor"_s});
            }
            const auto connection = std::make_shared<PulseAudioConnection>(server.address());
            PulseAudioSourceDirectory directory(connection);
            ASSERT_TRUE(directory.startWatching([] {}));
            const auto before = runTask(directory.requestListing());
            ASSERT_TRUE(before);
            ASSERT_FALSE(testCase.shows(*before));
            // A second listing with nothing changed answers as the first did.
            EXPECT_EQ(runTask(directory.requestListing())->sources, before->sources);

            std::optional<RunningTask<std::optional<AudioSourceListing>>> asked;
            {
                std::optional<PulseAudioConnection::Lock> held;
                if (noticeUnread)
                    held.emplace(*connection);
                server.pactl(testCase.command);
                asked.emplace(directory.requestListing());
            }
            const auto &after = asked->wait();
            ASSERT_TRUE(after);
            EXPECT_TRUE(testCase.shows(*after));
            directory.stopWatching();
        }
    }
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
