/*
 * Runs AudioCaptureService against a fake microphone stream whose devices, formats, failures and
 * held starts the tests set directly. Samples pushed through the stream's deliver() go to the
 * service, which cuts them into blocks of one device-dependent size and hands each one with its
 * level to the handler given to start(). Besides sizes and levels, the tests follow the lifecycle:
 * configured, prepared, running, stopped, shut down. A device or format change forces part of that
 * path to be run again, and the fake's counters show how often the stream was really selected or
 * started.
 */
#include "Audio/AudioCaptureService.h"
#include "Audio/AudioLevel.h"

#include "Fakes/FakeMicrophoneStream.h"
#include "Fakes/RunTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <set>
#include <vector>

using namespace Quillo;
using namespace std::chrono_literals;

namespace {

// Device frames per block. On the 16 kHz mono default device this is also the number of samples in
// a chunk, so the tests use it for both.
constexpr qsizetype block = AudioCaptureService::blockFrameCount;
constexpr MicrophoneFormat mono16k {16000, 1};
constexpr MicrophoneFormat mono48k {48000, 1};
constexpr MicrophoneFormat stereo44k {44100, 2};

// 16 kHz samples of a tone, as the server delivers them.
std::vector<qint16> sine(
    double frequency, qsizetype count, double amplitude = 0.5, qsizetype start = 0)
{
    std::vector<qint16> samples(static_cast<std::size_t>(count));
    for (qsizetype index = 0; index < count; ++index) {
        // `start` shifts the time base, so a tone delivered in several pieces continues its phase
        // instead of beginning again at zero.
        const double t = double(start + index) / capturedSampleRate;
        samples[std::size_t(index)] = qint16(
            std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    return samples;
}

// A square wave of amplitude `rms` (of full scale) has exactly that rms.
std::vector<qint16> square(double rms, qsizetype count)
{
    std::vector<qint16> samples(static_cast<std::size_t>(count));
    // Full scale would round to 32768, one more than a qint16 holds, so the amplitude is capped to
    // give 32767. An rms of 0.1 becomes 3277.
    const auto value = qint16(std::lround(std::min(rms, 32767.0 / 32768.0) * 32768.0));
    // The sign alternates with each sample while the magnitude stays the same, so the root of the
    // mean square is that magnitude.
    for (qsizetype index = 0; index < count; ++index)
        samples[std::size_t(index)] = index % 2 ? value : qint16(-value);
    return samples;
}

std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    // Two bytes make one sample; the copy gives the caller its own samples, which stay valid after
    // the chunk's buffer is reused.
    std::vector<qint16> samples(std::size_t(pcm.size()) / sizeof(qint16));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(qint16));
    return samples;
}

TEST(AudioCaptureServiceTest, AChunkHoldsTheSixteenKilohertzSamplesOf2048DeviceFrames)
{
    // The count is 2048 * 16000 / device rate, rounded to nearest: 48000 Hz gives 682.67, so 683,
    // and 96000 Hz gives 341.33, so 341. The channel count does not enter, since frames are
    // counted. A format with no channels or without a usable rate gives no count at all.
    const struct
    {
        MicrophoneFormat format;
        std::optional<qsizetype> samples;
    } cases[] = {
        {mono16k, 2048},
        {mono48k, 683},
        {stereo44k, 743},
        {{8000, 1}, 4096},
        {{96000, 2}, 341},
        // No usable input.
        {{0, 1}, std::nullopt},
        {{0.5, 1}, std::nullopt},
        {{-48000, 1}, std::nullopt},
        {{48000, 0}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        EXPECT_EQ(AudioCaptureService::chunkSampleCount(c.format), c.samples);
    }
}

TEST(AudioCaptureServiceTest, LevelIsLinearInDecibels)
{
    // The expected values put -52 dBFS at 0 and full scale at 1, linear between them. An rms of
    // 0.1 is -20 dBFS, so (52 - 20) / 52 = 0.6154; 0.01 is -40 dBFS, so 12 / 52 = 0.2308. Anything
    // quieter is clamped to 0, as is silence, whose decibel value would be minus infinity.
    const struct
    {
        double rms;
        double level;
    } cases[] = {
        {0.01, 0.2308},
        {0.1, 0.6154},
        {0.0, 0.0},
        {0.0025, 0.0}, // -52 dBFS
        {0.0001, 0.0},
        {1.0, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rms);
        const auto samples = square(c.rms, block);
        EXPECT_NEAR(audioLevel(samples.data(), block), c.level, 0.0005);
    }
    // An empty block has no mean to take; it must read as silence without the pointer being
    // touched.
    EXPECT_EQ(audioLevel(nullptr, 0), 0.0);
}

// Holds a stopped service on a fake stream with three devices. Device 1 is the default and already
// runs at 16 kHz mono, so unless a test picks another device, a delivered block maps to one chunk
// of the same length.
class AudioCaptureServiceFixture : public testing::Test
{
protected:
    AudioCaptureServiceFixture()
    {
        stream->devices = {{1, mono16k}, {2, mono48k}, {3, stereo44k}};
        stream->defaultDeviceID = 1;
    }

    AudioChunkHandler collector()
    {
        return [this](const AudioChunk &chunk) { chunks.push_back(chunk); };
    }
    // Run to its end: the fake stream answers at once unless it holds its starts.
    std::optional<AudioCaptureFailure> start(AudioChunkHandler handler)
    {
        // The result is empty on success and holds the failure otherwise, which is why the tests
        // write ASSERT_FALSE around a start that should work.
        return runTask(service.start(std::move(handler)));
    }

    // The service takes ownership in the next member's initializer; this pointer stays behind so
    // tests can steer the fake. It has to be declared before the service, because members are
    // initialized in declaration order.
    FakeMicrophoneStream *stream = new FakeMicrophoneStream;
    AudioCaptureService service {std::unique_ptr<MicrophoneStream>(stream)};
    std::vector<AudioChunk> chunks;
};

TEST_F(AudioCaptureServiceFixture, SamplesAreRegroupedIntoWholeBlocksWhateverTheirPieces)
{
    ASSERT_FALSE(start(collector()));
    // The pieces are shorter than, equal to and longer than a block, and add up to 10192 samples.
    // That is four whole blocks, 8192 samples, with 2000 left waiting.
    const std::vector<qsizetype> pieces = {100, 3000, 948, 2048, 1, 4095};
    qsizetype delivered = 0;
    std::vector<qint16> all;
    for (const qsizetype piece : pieces) {
        // Passing the running total makes the pieces one unbroken tone, so a sample lost, repeated
        // or swapped at a seam shows up in the comparison below.
        const auto samples = sine(300, piece, 0.5, delivered);
        all.insert(all.end(), samples.begin(), samples.end());
        ASSERT_TRUE(stream->deliver(samples));
        delivered += piece;
    }
    // Integer division: the unfinished last block must not be handed over.
    ASSERT_EQ(chunks.size(), std::size_t(delivered / block));
    std::vector<qint16> received;
    for (const AudioChunk &chunk : chunks) {
        EXPECT_EQ(chunk.pcm.size(), block * 2);
        const auto samples = samplesOf(chunk.pcm);
        received.insert(received.end(), samples.begin(), samples.end());
    }
    // Compared with the beginning of the input only, as the remainder has not come out yet.
    ASSERT_EQ(
        received, std::vector<qint16>(all.begin(), all.begin() + std::ptrdiff_t(received.size())));
}

TEST_F(AudioCaptureServiceFixture, EachChunkCarriesTheLevelOfItsOwnBlock)
{
    ASSERT_FALSE(start(collector()));
    // Silence between two louder blocks would show a level carried over from the block before.
    ASSERT_TRUE(stream->deliver(square(0.1, block)));
    ASSERT_TRUE(stream->deliver(square(0.0, block)));
    ASSERT_TRUE(stream->deliver(square(0.01, block)));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_NEAR(chunks[0].level, 0.6154, 0.0005);
    EXPECT_EQ(chunks[1].level, 0.0);
    EXPECT_NEAR(chunks[2].level, 0.2308, 0.0005);
}

// The stream hands over once per block: no more often, and no block waits longer.
TEST_F(AudioCaptureServiceFixture, ChunksLastAsLongAs2048FramesOfTheDeviceAndWakeUpsAreFew)
{
    // The interval follows from the rounded sample count at 16 kHz, not from the device's own
    // frames: 683 / 16000 s is 42687.5 us, cut to 42687, whereas 2048 / 48000 s would be 42666.
    const struct
    {
        AudioDeviceID device;
        qsizetype samples;
        std::chrono::microseconds interval;
    } cases[] = {
        {1, 2048, 128ms},
        {2, 683, 42687us},
        {3, 743, 46437us},
        {4, 341, 21312us},
    };
    stream->devices[4] = {96000, 2};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        // The collector appends to the same vector in each case, so the previous case's chunks
        // have to go first.
        chunks.clear();
        ASSERT_FALSE(service.setPreferredInputDevice(c.device));
        ASSERT_FALSE(start(collector()));
        EXPECT_EQ(stream->deliveryInterval, c.interval);
        // One sample more than three chunks, 2050 for device 2: a chunk size that is too small or
        // too large by more than rounding changes the count or the sizes checked below.
        ASSERT_TRUE(stream->deliver(sine(440, 3 * c.samples + 1)));
        ASSERT_EQ(chunks.size(), 3u);
        for (const AudioChunk &chunk : chunks)
            EXPECT_EQ(chunk.pcm.size(), c.samples * 2);
        // Stopping here keeps the next case's device change from restarting the stream with this
        // case's handler.
        service.stop();
    }
}

TEST_F(AudioCaptureServiceFixture, StatesFollowPrepareStartStopAndShutdown)
{
    // Configured means the pipeline for the device's format exists; prepared means the stream is
    // ready to start as well. Running replaces prepared, and stop() goes back to it, while
    // shutdown() clears both.
    EXPECT_FALSE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());

    ASSERT_FALSE(service.prepare());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_TRUE(service.isPrepared());
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);

    ASSERT_FALSE(start(collector()));
    EXPECT_TRUE(service.isRunning());
    EXPECT_FALSE(service.isPrepared());
    EXPECT_EQ(service.currentInputDeviceID(), AudioDeviceID(1));

    service.stop();
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(service.isPrepared()) << "the next start is only the stream start";
    EXPECT_TRUE(service.isConfigured());
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);
    // After a stop the stream takes no more samples; the check at the end confirms that no chunk
    // got through.
    EXPECT_FALSE(stream->deliver(square(0.1, block)));

    service.shutdown();
    EXPECT_FALSE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());
    EXPECT_TRUE(chunks.empty());
}

TEST_F(AudioCaptureServiceFixture, StartWhileRunningKeepsTheFirstHandler)
{
    ASSERT_FALSE(start(collector()));
    int secondCalls = 0;
    // The second start reports success although its handler is dropped, since capture is already
    // under way.
    ASSERT_FALSE(start([&](const AudioChunk &) { ++secondCalls; }));
    EXPECT_EQ(stream->startCount, 1);
    ASSERT_TRUE(stream->deliver(square(0.1, block)));
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(AudioCaptureServiceFixture, ASecondPrewarmWithTheSameFormatKeepsEverythingPrepared)
{
    ASSERT_FALSE(service.prepare());
    ASSERT_FALSE(service.prewarm());
    EXPECT_TRUE(service.isPrepared());
    // One selection comes from prepare() and one from prewarm(). Selecting again is what lets the
    // service notice a changed format, as the next step shows.
    EXPECT_EQ(stream->selections.size(), 2u) << "the device is selected again";

    // The default input now delivers another format: the pipeline is rebuilt, unprepared.
    stream->devices[1] = mono48k;
    ASSERT_FALSE(service.prewarm());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());
}

TEST_F(AudioCaptureServiceFixture, AStartOnADeviceWhoseFormatChangedBuildsThePipelineForItFirst)
{
    ASSERT_FALSE(service.prepare());
    // The default input now delivers another format; the stream starts once, on blocks of it.
    stream->devices[1] = mono48k;
    ASSERT_FALSE(start(collector()));
    EXPECT_EQ(stream->startCount, 1);
    ASSERT_TRUE(stream->deliver(sine(440, 683)));
    ASSERT_EQ(chunks.size(), 1u);
    // 683 samples of two bytes. A pipeline left over from the 16 kHz format would still be waiting
    // for 2048 samples and hand over nothing.
    EXPECT_EQ(chunks[0].pcm.size(), 683 * 2);
}

TEST_F(AudioCaptureServiceFixture, PrewarmReportsSelectionFailuresAndMissingInput)
{
    // This error applies to one selection. The calls after it fail for another reason: no default
    // device, then no channels, then a rate below one hertz.
    stream->nextSelectionError = AudioCaptureError::deviceSelectionFailed(-10851);
    EXPECT_EQ(service.prewarm(), AudioCaptureError::deviceSelectionFailed(-10851));
    EXPECT_FALSE(service.isConfigured());

    stream->defaultDeviceID.reset();
    EXPECT_EQ(service.prewarm(), AudioCaptureError::unavailableInput());
    stream->devices[1] = {16000, 0};
    stream->defaultDeviceID = 1;
    EXPECT_EQ(service.prewarm(), AudioCaptureError::unavailableInput());
    // Dereferenced without a check, so this relies on the start failing; start() meets the same
    // format error as prewarm().
    const AudioCaptureFailure failure = *start(collector());
    EXPECT_EQ(failure, AudioCaptureFailure(AudioCaptureError::unavailableInput()));
    EXPECT_FALSE(service.isRunning());
    stream->devices[1] = {0.5, 1};
    EXPECT_EQ(service.prewarm(), AudioCaptureError::unavailableInput());
}

TEST_F(AudioCaptureServiceFixture, AFailedStreamPrepareOrStartDropsTheHandler)
{
    const AudioEngineError refused {6, QStringLiteral("Connection refused")};
    stream->nextPrepareFailure = refused;
    EXPECT_EQ(service.prepare(), std::optional<AudioCaptureFailure>(refused));
    EXPECT_FALSE(service.isPrepared());
    EXPECT_EQ(stream->startCount, 0);

    // A start waits for the connection itself.
    stream->nextStartFailure = refused;
    EXPECT_EQ(start(collector()), std::optional<AudioCaptureFailure>(refused));
    EXPECT_FALSE(service.isRunning());
    // A failed first start keeps the pipeline, so a retry need not build it again. A failed
    // restart after a device change differs and shuts the service down.
    EXPECT_TRUE(service.isConfigured());

    // The next start takes its own handler; nothing of the failed one is left.
    int calls = 0;
    ASSERT_FALSE(start([&](const AudioChunk &) { ++calls; }));
    ASSERT_TRUE(stream->deliver(square(0.1, block)));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(chunks.empty());
}

TEST_F(AudioCaptureServiceFixture, AStopOrShutdownWhileTheStreamStartsEndsTheStart)
{
    // Three ways to interrupt a start that is still waiting for the stream. All must finish the
    // waiting task, or its caller would hang.
    struct Case
    {
        const char *label;
        std::function<void(AudioCaptureService &)> end;
    };
    const Case cases[] = {
        {"stop", [](AudioCaptureService &capture) { capture.stop(); }},
        {"shutdown", [](AudioCaptureService &capture) { capture.shutdown(); }},
        {"device change",
            [](AudioCaptureService &capture) { (void)capture.setPreferredInputDevice(1); }},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        stream->holdsStarts = true;
        const int startsBefore = stream->startCount;
        // The start stays suspended in this task while the test goes on; processing events lets it
        // reach the stream before the interruption.
        RunningTask starting(service.start(collector()));
        processPendingEvents();
        ASSERT_TRUE(stream->isStarting());
        EXPECT_FALSE(service.isRunning());
        // Nothing else starts meanwhile.
        EXPECT_FALSE(runTask(service.start(collector())));
        // A held start is not counted, and the second one returned without adding its own.
        EXPECT_EQ(stream->startCount, startsBefore);

        item.end(service);
        // The interrupted start ends with a failure, so its caller cannot take it for a running
        // capture.
        EXPECT_TRUE(starting.wait().has_value());
        EXPECT_FALSE(service.isRunning());
        EXPECT_FALSE(stream->deliver(square(0.1, block)));
        EXPECT_TRUE(chunks.empty());

        // The next start runs with its own handler.
        stream->holdsStarts = false;
        int calls = 0;
        ASSERT_FALSE(start([&](const AudioChunk &) { ++calls; }));
        ASSERT_TRUE(stream->deliver(square(0.1, block)));
        EXPECT_EQ(calls, 1);
        service.shutdown();
        (void)service.setPreferredInputDevice(std::nullopt);
    }
}

TEST_F(AudioCaptureServiceFixture, ChangingTheDeviceWhileRunningRestartsWithTheSameHandler)
{
    ASSERT_FALSE(start(collector()));
    // While running, the change is a stop, a new configuration and a start in one call, and the
    // returned failure is that of the restart.
    ASSERT_FALSE(service.setPreferredInputDevice(3));
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(service.preferredInputDeviceID(), AudioDeviceID(3));
    EXPECT_EQ(service.currentInputDeviceID(), AudioDeviceID(3));
    ASSERT_TRUE(stream->deliver(sine(440, 743)));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].pcm.size(), 743 * 2);

    // A failed restart leaves the service shut down with the start's error.
    stream->nextStartFailure = AudioEngineError {2, QStringLiteral("Timeout")};
    const auto failure = service.setPreferredInputDevice(2);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(std::holds_alternative<AudioEngineError>(*failure));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isConfigured());
    // The choice is stored even though the restart failed, so a later start tries device 2 again.
    EXPECT_EQ(service.preferredInputDeviceID(), AudioDeviceID(2));
}

TEST_F(AudioCaptureServiceFixture, ChangingTheDeviceWhileStoppedOnlyTearsDownAndStoresIt)
{
    ASSERT_FALSE(service.prepare());
    ASSERT_FALSE(service.setPreferredInputDevice(2));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isConfigured());
    // Without a running capture there is nothing to restart; the new device is first touched by
    // the next prewarm, prepare or start.
    EXPECT_EQ(stream->startCount, 0);
    EXPECT_EQ(service.preferredInputDeviceID(), AudioDeviceID(2));

    // An unknown device fails at the next configuration, with the server's status.
    ASSERT_FALSE(service.setPreferredInputDevice(99));
    EXPECT_EQ(service.prewarm(), AudioCaptureError::deviceSelectionFailed(5));
}

TEST_F(AudioCaptureServiceFixture, UpdatingToTheSameDeviceKeepsTheServicePrepared)
{
    ASSERT_FALSE(service.setPreferredInputDevice(2));
    ASSERT_FALSE(service.prepare());
    // Unlike setPreferredInputDevice(), this call is tested for leaving a prepared pipeline alone
    // when the device stays the same. A different value, here no preference, still tears it down.
    service.updatePreferredInputDevice(2);
    EXPECT_TRUE(service.isPrepared());
    service.updatePreferredInputDevice(std::nullopt);
    EXPECT_FALSE(service.isPrepared());
    EXPECT_FALSE(service.isConfigured());
    EXPECT_EQ(service.preferredInputDeviceID(), std::nullopt);
}

TEST_F(AudioCaptureServiceFixture, ChunkBuffersAreReusedOnceNobodyHoldsThem)
{
    std::vector<QByteArray> held;
    bool hold = false;
    std::vector<const char *> buffers;
    ASSERT_FALSE(start([&](const AudioChunk &chunk) {
        // The data address identifies the buffer. Copying the QByteArray shares its bytes rather
        // than duplicating them, so `held` keeps the buffer itself in use.
        buffers.push_back(chunk.pcm.constData());
        if (hold)
            held.push_back(chunk.pcm);
    }));
    for (int index = 0; index < 20; ++index)
        ASSERT_TRUE(stream->deliver(square(0.1, block)));
    // Released at once: the pool cycles through the buffers it made ready.
    std::set<const char *> distinct(buffers.begin(), buffers.end());
    EXPECT_LE(distinct.size(), 8u);

    // Held bytes are never written over.
    hold = true;
    buffers.clear();
    for (int index = 0; index < 12; ++index)
        ASSERT_TRUE(stream->deliver(square(0.01 * double(index + 1), block)));
    distinct = std::set<const char *>(buffers.begin(), buffers.end());
    // Twelve chunks are held at once, more than the eight buffers allowed above. A repeated
    // address would mean a buffer was filled again while someone still had it.
    EXPECT_EQ(distinct.size(), 12u);
    for (std::size_t index = 0; index < held.size(); ++index) {
        const auto samples = samplesOf(held[index]);
        // Every delivery had its own amplitude, so an overwritten buffer shows a wrong value. The
        // first is 0.01 * 32768 = 327.68, stored as 328, within the tolerance of one.
        EXPECT_NEAR(std::abs(samples[100]), 0.01 * double(index + 1) * 32768.0, 1.0);
    }
}

} // namespace
