#include "Audio/AudioCaptureService.h"
#include "Audio/AudioBlockConverter.h"
#include "Audio/AudioLevel.h"

#include "Fakes/FakeMicrophoneStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <set>
#include <vector>

using namespace Quillo;

namespace {

constexpr qsizetype block = AudioCaptureService::blockFrameCount;
constexpr MicrophoneFormat mono16k {16000, 1};
constexpr MicrophoneFormat mono48k {48000, 1};
constexpr MicrophoneFormat stereo44k {44100, 2};

std::vector<float> sine(double frequency, double rate, qsizetype frames, float amplitude = 0.5f,
    int channels = 1, qsizetype startFrame = 0)
{
    std::vector<float> samples(std::size_t(frames * channels));
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const double t = double(startFrame + frame) / rate;
        const float value = amplitude * float(std::sin(2 * std::numbers::pi * frequency * t));
        for (int channel = 0; channel < channels; ++channel)
            samples[std::size_t(frame * channels + channel)] = value;
    }
    return samples;
}

// A square wave of amplitude `rms` has exactly that rms.
std::vector<float> square(float rms, qsizetype frames, int channels = 1)
{
    std::vector<float> samples(std::size_t(frames * channels));
    for (qsizetype frame = 0; frame < frames; ++frame)
        samples[std::size_t(frame * channels)] = frame % 2 ? rms : -rms;
    return samples;
}

std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    std::vector<qint16> samples(std::size_t(pcm.size()) / sizeof(qint16));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * sizeof(qint16));
    return samples;
}

// Normalised correlation at lag 0.
double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(AudioCaptureServiceTest, OutputCapacityIsTheRatioRoundedUpPlusTheResamplerMargin)
{
    const struct
    {
        double rate;
        qint64 frames;
        std::optional<qint32> capacity;
    } cases[] = {
        {48000, 2048, 715},
        {44100, 2048, 776},
        {16000, 2048, 2080},
        {8000, 2048, 4128},
        {16000, 0, 32},
        // Not representable in a 32-bit frame count, or no rate at all.
        {0.001, 2048, std::nullopt},
        {0, 2048, std::nullopt},
        {-48000, 2048, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(outputFrameCapacity(c.rate, c.frames), c.capacity);
    }
}

TEST(AudioCaptureServiceTest, LevelIsLinearInDecibelsOfTheFirstChannel)
{
    const struct
    {
        float rms;
        double level;
    } cases[] = {
        {0.01f, 0.2308}, {0.1f, 0.6154}, {0.0f, 0.0}, {0.0025f, 0.0}, // -52 dBFS
        {0.0001f, 0.0}, {1.0f, 1.0}, {1.5f, 1.0}, // above full scale
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rms);
        const auto mono = square(c.rms, block);
        EXPECT_NEAR(audioLevel(mono.data(), block, 1), c.level, 0.0005);
    }
    // The second channel is loud; only the first counts.
    std::vector<float> stereo = square(0.0f, block, 2);
    for (qsizetype frame = 0; frame < block; ++frame)
        stereo[std::size_t(frame * 2 + 1)] = 1.0f;
    EXPECT_EQ(audioLevel(stereo.data(), block, 2), 0.0);
    EXPECT_EQ(audioLevel(stereo.data(), 0, 2), 0.0);
}

TEST(AudioCaptureServiceTest, ConverterResamplesToSixteenKilohertzMonoSeamlessly)
{
    for (const MicrophoneFormat &format : {mono48k, stereo44k, mono16k}) {
        SCOPED_TRACE(format.sampleRate);
        auto converter = AudioBlockConverter::make(format);
        ASSERT_TRUE(converter);
        const qint32 capacity = *outputFrameCapacity(format.sampleRate, block);
        std::vector<double> output;
        constexpr int blocks = 40;
        for (int index = 0; index < blocks; ++index) {
            const auto input
                = sine(440, format.sampleRate, block, 0.5f, format.channelCount, index * block);
            std::vector<qint16> chunk(std::size_t(capacity), 0);
            const int produced
                = converter->convert(input.data(), int(block), chunk.data(), capacity);
            ASSERT_GT(produced, 0);
            ASSERT_LE(produced, capacity);
            for (int i = 0; i < produced; ++i)
                output.push_back(chunk[std::size_t(i)] / 32768.0);
        }
        // Nothing is lost but the resampler's short delay.
        const double expected = blocks * block * chunkSampleRate / format.sampleRate;
        EXPECT_NEAR(double(output.size()), expected, 64);
        // The same tone at 16 kHz, found at the resampler's delay.
        std::vector<double> reference(output.size());
        for (std::size_t i = 0; i < reference.size(); ++i)
            reference[i] = std::sin(2 * std::numbers::pi * 440 * double(i) / chunkSampleRate);
        double best = 0;
        for (std::size_t delay = 0; delay < 64; ++delay) {
            const std::vector<double> shifted(output.begin() + std::ptrdiff_t(delay), output.end());
            best = std::max(best, correlation(shifted, reference));
        }
        EXPECT_GT(best, 0.999);
    }
    EXPECT_FALSE(AudioBlockConverter::make({0, 1}));
    EXPECT_FALSE(AudioBlockConverter::make({48000, 0}));
}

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

    qsizetype collectedFrames() const
    {
        return std::accumulate(chunks.begin(), chunks.end(), qsizetype(0),
            [](qsizetype sum, const AudioChunk &chunk) { return sum + chunk.pcm.size() / 2; });
    }

    FakeMicrophoneStream *stream = new FakeMicrophoneStream;
    AudioCaptureService service {std::unique_ptr<MicrophoneStream>(stream)};
    std::vector<AudioChunk> chunks;
};

TEST_F(AudioCaptureServiceFixture, FramesAreRegroupedIntoWholeBlocksWhateverTheirPieces)
{
    ASSERT_FALSE(service.start(collector()));
    // 16 kHz passes through unresampled, so every block is one chunk of exactly 2048 frames.
    const std::vector<qsizetype> pieces = {100, 3000, 948, 2048, 1, 4095};
    qsizetype delivered = 0;
    std::vector<float> all;
    for (const qsizetype piece : pieces) {
        const auto samples = sine(300, 16000, piece, 0.5f, 1, delivered);
        all.insert(all.end(), samples.begin(), samples.end());
        ASSERT_TRUE(stream->deliver(samples));
        delivered += piece;
    }
    ASSERT_EQ(chunks.size(), std::size_t(delivered / block));
    std::vector<qint16> received;
    for (const AudioChunk &chunk : chunks) {
        EXPECT_EQ(chunk.pcm.size(), block * 2);
        const auto samples = samplesOf(chunk.pcm);
        received.insert(received.end(), samples.begin(), samples.end());
    }
    for (std::size_t i = 0; i < received.size(); ++i)
        ASSERT_NEAR(received[i], all[i] * 32768.0f, 1.0) << "frame " << i;
}

TEST_F(AudioCaptureServiceFixture, EachChunkCarriesTheLevelOfItsOwnBlock)
{
    ASSERT_FALSE(service.start(collector()));
    ASSERT_TRUE(stream->deliver(square(0.1f, block)));
    ASSERT_TRUE(stream->deliver(square(0.0f, block)));
    ASSERT_TRUE(stream->deliver(square(0.01f, block)));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_NEAR(chunks[0].level, 0.6154, 0.0005);
    EXPECT_EQ(chunks[1].level, 0.0);
    EXPECT_NEAR(chunks[2].level, 0.2308, 0.0005);
}

TEST_F(AudioCaptureServiceFixture, ChunksOfA48kMicrophoneAreSixteenKilohertz)
{
    ASSERT_FALSE(service.setPreferredInputDevice(2));
    ASSERT_FALSE(service.start(collector()));
    constexpr int blocks = 30;
    for (int index = 0; index < blocks; ++index)
        ASSERT_TRUE(stream->deliver(sine(440, 48000, block, 0.5f, 1, index * block)));
    ASSERT_EQ(chunks.size(), std::size_t(blocks));
    for (const AudioChunk &chunk : chunks) {
        EXPECT_FALSE(chunk.pcm.isEmpty());
        EXPECT_LE(chunk.pcm.size(), 715 * 2);
    }
    EXPECT_NEAR(double(collectedFrames()), blocks * 2048 / 3.0, 64);
}

TEST_F(AudioCaptureServiceFixture, StatesFollowPrepareStartStopAndShutdown)
{
    EXPECT_FALSE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());

    ASSERT_FALSE(service.prepare());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_TRUE(service.isPrepared());
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);

    ASSERT_FALSE(service.start(collector()));
    EXPECT_TRUE(service.isRunning());
    EXPECT_FALSE(service.isPrepared());
    EXPECT_EQ(service.currentInputDeviceID(), AudioDeviceID(1));

    service.stop();
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(service.isPrepared()) << "the next start is only the stream start";
    EXPECT_TRUE(service.isConfigured());
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);
    EXPECT_FALSE(stream->deliver(square(0.1f, block)));

    service.shutdown();
    EXPECT_FALSE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());
    EXPECT_TRUE(chunks.empty());
}

TEST_F(AudioCaptureServiceFixture, StartWhileRunningKeepsTheFirstHandler)
{
    ASSERT_FALSE(service.start(collector()));
    int secondCalls = 0;
    ASSERT_FALSE(service.start([&](const AudioChunk &) { ++secondCalls; }));
    EXPECT_EQ(stream->startCount, 1);
    ASSERT_TRUE(stream->deliver(square(0.1f, block)));
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(AudioCaptureServiceFixture, ASecondPrewarmWithTheSameFormatKeepsEverythingPrepared)
{
    ASSERT_FALSE(service.prepare());
    ASSERT_FALSE(service.prewarm());
    EXPECT_TRUE(service.isPrepared());
    EXPECT_EQ(stream->selections.size(), 2u) << "the device is selected again";

    // The default input now delivers another format: the pipeline is rebuilt, unprepared.
    stream->devices[1] = mono48k;
    ASSERT_FALSE(service.prewarm());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_FALSE(service.isPrepared());
}

TEST_F(AudioCaptureServiceFixture, PrewarmReportsSelectionFailuresAndMissingInput)
{
    stream->nextSelectionError = AudioCaptureError::deviceSelectionFailed(-10851);
    EXPECT_EQ(service.prewarm(), AudioCaptureError::deviceSelectionFailed(-10851));
    EXPECT_FALSE(service.isConfigured());

    stream->defaultDeviceID.reset();
    EXPECT_EQ(service.prewarm(), AudioCaptureError::unavailableInput());
    stream->devices[1] = {16000, 0};
    stream->defaultDeviceID = 1;
    EXPECT_EQ(service.prewarm(), AudioCaptureError::unavailableInput());
    const AudioCaptureFailure failure = *service.start(collector());
    EXPECT_EQ(failure, AudioCaptureFailure(AudioCaptureError::unavailableInput()));
    EXPECT_FALSE(service.isRunning());

    // A rate libswresample cannot take.
    stream->devices[1] = {44100.5, 1};
    EXPECT_EQ(service.prewarm(), AudioCaptureError::invalidFormat());
}

TEST_F(AudioCaptureServiceFixture, AFailedStreamPrepareOrStartDropsTheHandler)
{
    const AudioEngineError refused {6, QStringLiteral("Connection refused")};
    stream->nextPrepareFailure = refused;
    EXPECT_EQ(service.start(collector()), std::optional<AudioCaptureFailure>(refused));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isPrepared());
    EXPECT_EQ(stream->startCount, 0);

    stream->nextStartFailure = refused;
    EXPECT_EQ(service.start(collector()), std::optional<AudioCaptureFailure>(refused));
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(service.isConfigured());
    EXPECT_TRUE(service.isPrepared());

    // The next start takes its own handler; nothing of the failed one is left.
    int calls = 0;
    ASSERT_FALSE(service.start([&](const AudioChunk &) { ++calls; }));
    ASSERT_TRUE(stream->deliver(square(0.1f, block)));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(chunks.empty());
}

TEST_F(AudioCaptureServiceFixture, AFormatChangeWhileRecordingRebuildsTheConverterForTheNextBlock)
{
    ASSERT_FALSE(service.start(collector()));
    ASSERT_TRUE(stream->deliver(sine(300, 16000, block + 500)));
    ASSERT_EQ(chunks.size(), 1u);
    // The half block of the old format is dropped; the new one converts from 48 kHz.
    ASSERT_TRUE(stream->deliver(sine(300, 48000, 2 * block), mono48k));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_LE(chunks[1].pcm.size(), 715 * 2);
    EXPECT_LE(chunks[2].pcm.size(), 715 * 2);
    EXPECT_GT(chunks[2].pcm.size(), 600 * 2);
}

TEST_F(AudioCaptureServiceFixture, ChangingTheDeviceWhileRunningRestartsWithTheSameHandler)
{
    ASSERT_FALSE(service.start(collector()));
    ASSERT_FALSE(service.setPreferredInputDevice(3));
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(service.preferredInputDeviceID(), AudioDeviceID(3));
    EXPECT_EQ(service.currentInputDeviceID(), AudioDeviceID(3));
    ASSERT_TRUE(stream->deliver(sine(440, 44100, block, 0.5f, 2)));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_LE(chunks[0].pcm.size(), 776 * 2);

    // A failed restart leaves the service shut down with the start's error.
    stream->nextStartFailure = AudioEngineError {2, QStringLiteral("Timeout")};
    const auto failure = service.setPreferredInputDevice(2);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(std::holds_alternative<AudioEngineError>(*failure));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isConfigured());
    EXPECT_EQ(service.preferredInputDeviceID(), AudioDeviceID(2));
}

TEST_F(AudioCaptureServiceFixture, ChangingTheDeviceWhileStoppedOnlyTearsDownAndStoresIt)
{
    ASSERT_FALSE(service.prepare());
    ASSERT_FALSE(service.setPreferredInputDevice(2));
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isConfigured());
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
    ASSERT_FALSE(service.start([&](const AudioChunk &chunk) {
        buffers.push_back(chunk.pcm.constData());
        if (hold)
            held.push_back(chunk.pcm);
    }));
    for (int index = 0; index < 20; ++index)
        ASSERT_TRUE(stream->deliver(square(0.1f, block)));
    // Released at once: the pool cycles through the buffers it made ready.
    std::set<const char *> distinct(buffers.begin(), buffers.end());
    EXPECT_LE(distinct.size(), 8u);

    // Held bytes are never written over.
    hold = true;
    buffers.clear();
    for (int index = 0; index < 12; ++index)
        ASSERT_TRUE(stream->deliver(square(0.01f * float(index + 1), block)));
    distinct = std::set<const char *>(buffers.begin(), buffers.end());
    EXPECT_EQ(distinct.size(), 12u);
    for (std::size_t index = 0; index < held.size(); ++index) {
        const auto samples = samplesOf(held[index]);
        EXPECT_NEAR(std::abs(samples[100]), 0.01 * double(index + 1) * 32768.0, 1.0);
    }
}

} // namespace
