#include "Audio/AudioCuePlayer.h"
#include "Platform/Linux/PulseAudioSoundClipLoader.h"

#include "Fakes/EventLoop.h"
#include "Fakes/ManualClock.h"
#include "Fakes/PlaybackStreamWatch.h"
#include "Fakes/PrivateSoundServer.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RunTask.h"
#include "Localization/ResourceBundle.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pulse/introspect.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The latency the default output is configured for, which the sound server sets from what its
// playing streams ask for.
std::optional<int> configuredOutputLatencyMicroseconds()
{
    const QString sinks = PulseAudioTestModule::pactl({u"list"_s, u"sinks"_s});
    for (const QString &line : sinks.split(u'\n')) {
        const QString field = line.trimmed();
        // "Latency: 1415529 usec, configured 20000 usec"
        if (field.startsWith(u"Latency:"_s) && field.contains(u"configured"_s))
            return field.section(u"configured "_s, 1).section(u' ', 0, 0).toInt();
    }
    return std::nullopt;
}

TEST(AudioCuePlayerDesktopTest, PlaysTheStartChimeOnTheDefaultOutputAndWaitsForItsEnd)
{
    const QString chime = ResourceBundle::directory() + u"/begin_record.wav"_s;
    ASSERT_TRUE(QFile::exists(chime)) << "the chime is installed with the resources";
    auto loader
        = std::make_shared<PulseAudioSoundClipLoader>(std::make_shared<PulseAudioConnection>());
    const std::unique_ptr<SoundClip> clip = loader->loadSoundClip(chime);
    ASSERT_TRUE(clip);
    // A 200 ms chime, plus the output's short latency.
    EXPECT_GE(clip->duration(), 200ms);
    EXPECT_LE(clip->duration(), 225ms);

    AudioCuePlayer player(loader);
    const auto sound = player.startSound();
    ASSERT_TRUE(sound);
    PlaybackStreamWatch streams;
    ASSERT_TRUE(streams.start());
    // The chime's stream asks the output for the short latency its end is reported by. The output
    // has it only while the chime plays, so the chime plays again until a look falls within one.
    std::optional<int> shortestLatency;
    const QDeadlineTimer deadline(hangLimit);
    do {
        const int before = streams.begun();
        RunningTask<void> playing(player.play(sound));
        ASSERT_TRUE(processEventsUntil([&] { return streams.begun() > before; }))
            << "the chime reached the sound server";
        const std::optional<int> latency = configuredOutputLatencyMicroseconds();
        ASSERT_TRUE(latency);
        shortestLatency = std::min(*latency, shortestLatency.value_or(*latency));
        playing.wait();
        EXPECT_TRUE(processEventsUntil([&] {
            return PulseAudioTestModule::playingStreamCount() == 0;
        })) << "the stream goes once the chime has played out";
    } while (*shortestLatency > 25000 && !deadline.hasExpired());
    EXPECT_LE(*shortestLatency, 25000);
}

// The server answers a stream's drain even after the stream was disconnected; the answer must
// not reach a clip that is gone. The second clip, played out, gives that answer time to arrive.
TEST(AudioCuePlayerDesktopTest, AClipGoneWhileItsChimeDrainsHearsNothingMore)
{
    PulseAudioSoundClipLoader loader(std::make_shared<PulseAudioConnection>());
    const QString chime = ResourceBundle::directory() + u"/begin_record.wav"_s;
    PlaybackStreamWatch streams;
    ASSERT_TRUE(streams.start());
    std::unique_ptr<SoundClip> first = loader.loadSoundClip(chime);
    ASSERT_TRUE(first && first->start());
    ASSERT_TRUE(processEventsUntil([&] { return streams.begun() > 0; }));
    first.reset();
    ASSERT_TRUE(
        processEventsUntil([&] { return PulseAudioTestModule::playingStreamCount() == 0; }));

    const int before = streams.begun();
    const std::unique_ptr<SoundClip> second = loader.loadSoundClip(chime);
    ASSERT_TRUE(second && second->start());
    ASSERT_TRUE(processEventsUntil([&] { return streams.begun() > before; }));
    EXPECT_TRUE(processEventsUntil([&] { return PulseAudioTestModule::playingStreamCount() == 0; }))
        << "the second chime plays out";
}

// A cue stopped at once, as a dictation cancelled the moment it began stops it, may find its
// stream still being made; the server must not keep it playing for as long as the program runs.
TEST(AudioCuePlayerDesktopTest, AClipStoppedWhileItsStreamIsMadeLeavesNoStreamBehind)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const auto connection = std::make_shared<PulseAudioConnection>(server.address());
    ASSERT_TRUE(connection->waitUntilReady(hangLimit));
    PulseAudioSoundClipLoader loader(connection);
    std::unique_ptr<SoundClip> clip
        = loader.loadSoundClip(ResourceBundle::directory() + u"/begin_record.wav"_s);
    ASSERT_TRUE(clip);
    {
        const PrivateSoundServer::Pause pause(server);
        ASSERT_TRUE(pause.isPaused());
        ASSERT_TRUE(clip->start());
        clip.reset();
    }
    // Answered in order: once this is, the stream has been made.
    ASSERT_TRUE(runTask(connection->ask(
        [](pa_context *context) {
            return pa_context_get_server_info(
                context, [](pa_context *, const pa_server_info *, void *) {}, nullptr);
        },
        hangLimit)));
    EXPECT_TRUE(processEventsUntil([&] { return server.streamCount(u"sink-inputs"_s) == 0; }))
        << "the stream is disconnected once made";
}

TEST(AudioCuePlayerDesktopTest, LoadsOnlyPcmWaveFiles)
{
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    PulseAudioSoundClipLoader loader(std::make_shared<PulseAudioConnection>());
    EXPECT_EQ(loader.loadSoundClip(folder.filePath(u"missing.wav"_s)), nullptr);
    EXPECT_EQ(loader.loadSoundClip(write(u"text.wav"_s, "not a sound at all")), nullptr);

    QFile chime(ResourceBundle::directory() + u"/begin_record.wav"_s);
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    const QByteArray wave = chime.readAll();
    EXPECT_EQ(loader.loadSoundClip(write(u"cut.wav"_s, wave.first(wave.size() / 2))), nullptr)
        << "a file shorter than its data chunk says";
    EXPECT_NE(loader.loadSoundClip(write(u"copy.wav"_s, wave)), nullptr);
}

TEST(AudioCuePlayerDesktopTest, WithoutASoundServerTheCueEndsAtOnce)
{
    ManualClock clock;
    AudioCuePlayer player(
        std::make_shared<PulseAudioSoundClipLoader>(
            std::make_shared<PulseAudioConnection>("unix:/nonexistent/pulse/native")),
        clock);
    RunningTask<void> playing(player.play(player.startSound()));
    playing.wait();
    EXPECT_EQ(clock.pendingAlarms(), 0u) << "nothing waits for a cue that never started";
}

} // namespace
