/*
 * Runs RecordingPipeline against fakes and a manual clock to pin down the order of a startup and
 * what a stop or a failed capture leaves behind. The fixture wraps the fake capture and the fake
 * system audio in classes that write to one shared EventLog, so the order across both services can
 * be compared, while resulting state is read from the inner fakes. Startup work progresses as
 * settle() runs the event loop, so the tests call it before checking what a startup did.
 */
#include "Dictation/RecordingPipeline.h"

#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeAudioCuePlayer.h"
#include "Fakes/FakeRealtimeTranscriber.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/FakeSystemAudioController.h"
#include "Fakes/ManualClock.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

// Lets queued calls and tasks that were just started or woken run.
void settle()
{
    // One pass may not be enough, since a resumed task can queue further work; five passes let a
    // short chain of such steps finish.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// What happened, in order, across the services that start a recording.
struct EventLog
{
    std::vector<QString> events;
    std::optional<std::chrono::nanoseconds> captureStartedAt;
};

// Logs the system-audio changes and lets time pass during them, so that a start time taken
// before the change would show.
class LoggingSystemAudio final : public DictationSystemAudioControlling
{
public:
    LoggingSystemAudio(FakeSystemAudioController &inner, EventLog &log, ManualClock &clock)
        : inner(inner), log(log), clock(clock)
    { }
    QCoro::Task<bool> applySystemAudioBehavior(SystemAudioBehavior behavior) override
    {
        log.events.push_back(u"systemAudio"_s);
        clock.advance(1ms);
        return inner.applySystemAudioBehavior(behavior);
    }
    void restore() override { inner.restore(); }

private:
    FakeSystemAudioController &inner;
    EventLog &log;
    ManualClock &clock;
};

// Logs start() and notes the clock at that moment; the other calls go straight to the inner fake,
// so the pipeline and the tests see the same capture state.
class LoggingCapture final : public DictationAudioCapturing
{
public:
    LoggingCapture(FakeAudioCapture &inner, EventLog &log, ManualClock &clock)
        : inner(inner), log(log), clock(clock)
    { }
    bool isRunning() const override { return inner.isRunning(); }
    bool isPrepared() const override { return inner.isPrepared(); }
    std::optional<AudioDeviceID> preferredInputDeviceID() const override
    {
        return inner.preferredInputDeviceID();
    }
    std::optional<AudioDeviceID> currentInputDeviceID() const override
    {
        return inner.currentInputDeviceID();
    }
    std::optional<AudioCaptureError> prewarm() override { return inner.prewarm(); }
    std::optional<AudioCaptureFailure> prepare() override { return inner.prepare(); }
    QCoro::Task<std::optional<AudioCaptureFailure>> start(AudioChunkHandler handler) override
    {
        log.events.push_back(u"capture"_s);
        log.captureStartedAt = clock.uptime();
        return inner.start(std::move(handler));
    }
    void stop() override { inner.stop(); }
    void shutdown() override { inner.shutdown(); }
    std::optional<AudioCaptureFailure> setPreferredInputDevice(
        std::optional<AudioDeviceID> deviceID) override
    {
        return inner.setPreferredInputDevice(deviceID);
    }
    void updatePreferredInputDevice(std::optional<AudioDeviceID> deviceID) override
    {
        inner.updatePreferredInputDevice(deviceID);
    }

private:
    FakeAudioCapture &inner;
    EventLog &log;
    ManualClock &clock;
};

class RecordingPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pipeline = std::make_unique<RecordingPipeline>(RecordingPipeline::Services {
            clients.factory(),
            archives.factory(),
            std::make_shared<LoggingCapture>(*capture, log, clock),
            cuePlayer,
            std::make_shared<LoggingSystemAudio>(*systemAudio, log, clock),
            &clock,
        });
    }

    std::shared_ptr<RecordingStartupContext> prepare(std::optional<QUuid> sessionID = {})
    {
        // Each test asks for ducking, so a startup that reaches the sound step moves the volume
        // below the fake's 0.8.
        return pipeline->prepare(sessionID, {true, SystemAudioBehavior::duck});
    }
    void stopStartup() { pipeline->stop(false); }
    const std::shared_ptr<RecordingStartupContext> &startup() const { return pipeline->startup(); }

    ManualClock clock;
    EventLog log;
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<FakeAudioCuePlayer> cuePlayer = std::make_shared<FakeAudioCuePlayer>();
    std::shared_ptr<FakeSystemAudioController> systemAudio
        = std::make_shared<FakeSystemAudioController>();
    FakeRealtimeClientFactory clients;
    FakeRecordingArchiveFactory archives;
    // Declared last so that it is destroyed first, while the clock, the log and the fakes it
    // refers to still exist.
    std::unique_ptr<RecordingPipeline> pipeline;
};

// Holding the cue open splits the startup in two: the client is prepared during the cue, but the
// log must stay empty until it ends. If prepare() happens at T, the two seconds and the 1 ms step
// put capture at T + 2.001 s, so a start time taken at prepare() or before the sound change would
// not match.
TEST_F(RecordingPipelineTest, StartupPlaysTheCueThenLowersSoundThenTakesTheTimeThenCaptures)
{
    cuePlayer->playsUntilEnded = true;
    const auto started = prepare();
    settle();

    ASSERT_EQ(clients.made.size(), 1u);
    EXPECT_EQ(clients.made[0]->calls.front(), FakeRealtimeTranscriber::Call::prepare);
    ASSERT_TRUE(cuePlayer->activeSound());
    EXPECT_TRUE(log.events.empty());
    clock.advance(2s);

    cuePlayer->endCue();
    settle();

    EXPECT_EQ(log.events, (std::vector {u"systemAudio"_s, u"capture"_s}));
    EXPECT_LT(systemAudio->volume, 0.8f);
    EXPECT_EQ(pipeline->recordingStartedAt(), log.captureStartedAt);
    EXPECT_EQ(started->recordingStartedAt, log.captureStartedAt);
    EXPECT_TRUE(capture->isRunning());
    ASSERT_TRUE(started->audioStartCompletion->value());
    EXPECT_EQ(*started->audioStartCompletion->value(), AudioStartResult {});
}

TEST_F(RecordingPipelineTest, AStopWhileTheCuePlaysStartsNothingAndLeavesTheSoundAlone)
{
    cuePlayer->playsUntilEnded = true;
    const auto started = prepare();
    settle();
    ASSERT_TRUE(cuePlayer->activeSound());

    stopStartup();
    settle();

    // The pipeline drops its context, but the test's own pointer keeps it alive so the completion
    // can be read below.
    EXPECT_EQ(startup(), nullptr);
    EXPECT_EQ(cuePlayer->soundsStopped, 1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(capture->isRunning());
    // An unchanged volume alone could also come from lowering and restoring, so the list of
    // applied behaviours is checked too.
    EXPECT_TRUE(systemAudio->appliedBehaviors.empty());
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
    ASSERT_TRUE(started->audioStartCompletion->value());
    EXPECT_EQ(*started->audioStartCompletion->value(), AudioStartResult(Cancellation {}));
    EXPECT_EQ(archives.made[0]->state(), FakeRecordingArchive::State::disabled);
    EXPECT_TRUE(clients.made[0]->isClosed());
}

TEST_F(RecordingPipelineTest, ACaptureThatCannotStartRestoresTheSoundAndReportsItsError)
{
    capture->nextStartFailure = AudioCaptureError::unavailableInput();
    const auto started = prepare();
    settle();

    // The sound is lowered before capture is tried, so the failure has to undo it and leave no
    // restore action behind.
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
    EXPECT_FALSE(systemAudio->hasRestoreAction());
    // The failed attempt leaves no start time, even though the wrapper noted one when start() was
    // called.
    EXPECT_EQ(pipeline->recordingStartedAt(), std::nullopt);
    ASSERT_TRUE(started->audioStartCompletion->value());
    EXPECT_EQ(*started->audioStartCompletion->value(),
        AudioStartResult(AudioCaptureFailure(AudioCaptureError::unavailableInput())));

    // Nothing is left to restore; the stop is harmless.
    stopStartup();
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
}

// Passing true ends the capture and brings the sound back but spares the client, unlike the stop
// during the cue, which closes it.
TEST_F(RecordingPipelineTest, TheStopOfASessionsStartupLeavesTheSessionClientOpen)
{
    prepare(QUuid::createUuid());
    settle();

    pipeline->stop(true);
    settle();

    EXPECT_FALSE(clients.made[0]->isClosed());
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
}

} // namespace

} // namespace Quillo
