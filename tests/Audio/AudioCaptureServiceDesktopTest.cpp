/*
 * Desktop tests that run the capture service against a PulseAudio server. Two of them write
 * synthesised speech into a pipe that the server reads as a microphone, collect the service's
 * chunks and compare them with the input by size and correlation. The others check that a stream
 * created after its opening timed out goes away again, and how the chosen source is reported or
 * refused. The fixture's recording helper needs a fixed order: start the service, feed the pipe,
 * wait for the expected bytes, then stop.
 */
#include "Audio/AudioCaptureService.h"
#include "Platform/Linux/PulseAudioMicrophoneStream.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PrivateSoundServer.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RealTimeFeeder.h"
#include "Fakes/RunTask.h"

#include <QTemporaryDir>

#include <pulse/introspect.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString speechText = u"Quillo turns what you say into text, wherever you type."_s;

// Renders the same text at whichever rate is asked for, so the 44.1 kHz test can compare what the
// server resampled with a separate 16 kHz rendering.
QByteArray speech(int rate)
{
    return spokenEnglish(speechText, rate);
}

std::vector<double> samplesOf(const QByteArray &pcm)
{
    // Integer division drops an odd trailing byte. The values stay unscaled, from -32768 to 32767,
    // which does no harm because the correlation is normalised.
    std::vector<double> samples(std::size_t(pcm.size()) / sizeof(qint16));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        qint16 sample;
        // Copied bytewise because the buffer is only known as chars, so reading it through a
        // qint16 pointer would break the aliasing rules.
        std::memcpy(&sample, pcm.constData() + i * sizeof(qint16), sizeof(qint16));
        samples[i] = sample;
    }
    return samples;
}

// The best normalised correlation of `captured` with `reference` over shifts of up to
// `maximumShift` samples either way, compared over `length` samples.
double bestCorrelation(const std::vector<double> &captured, const std::vector<double> &reference,
    std::ptrdiff_t maximumShift, std::ptrdiff_t length)
{
    // Starting from 0 means that a signal which only correlates negatively, or is silent, scores
    // 0.
    double best = 0;
    for (std::ptrdiff_t shift = -maximumShift; shift <= maximumShift; ++shift) {
        double ab = 0, aa = 0, bb = 0;
        for (std::ptrdiff_t i = 0; i < length; ++i) {
            // A positive shift means the captured audio lags: with shift 300, reference sample 0
            // is compared with captured sample 300.
            const std::ptrdiff_t j = i + shift;
            if (j < 0 || j >= std::ptrdiff_t(captured.size())
                || i >= std::ptrdiff_t(reference.size()))
                continue;
            // The energies are summed over the overlapping pairs only, so samples cut off by the
            // shift do not lower the score.
            const double a = captured[std::size_t(j)];
            const double b = reference[std::size_t(i)];
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        // Silence on either side would divide by zero, so such a shift is skipped.
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

class AudioCaptureServiceDesktopTest : public testing::Test
{
protected:
    // Records `pcm` played into `fifo` in real time, until the chunks hold `expectedBytes`
    // (the whole blocks of it); the chunks in order.
    std::vector<AudioChunk> record(AudioCaptureService &service, const QString &fifo,
        const QByteArray &pcm, int rate, qsizetype expectedBytes)
    {
        // Guards the chunks and the byte count, which the callback writes while the wait below
        // reads them. The callback holds all three locals by reference, so the service has to be
        // stopped before this method returns.
        std::mutex lock;
        std::vector<AudioChunk> chunks;
        qsizetype received = 0;
        const auto failure = runTask(service.start([&](const AudioChunk &chunk) {
            const std::lock_guard guard(lock);
            chunks.push_back(chunk);
            received += chunk.pcm.size();
        }));
        EXPECT_FALSE(failure.has_value());
        if (failure)
            return {};
        {
            // The feeder has its own scope and is gone before the wait for the tail. Being done
            // means the input was written, not that the service has received it.
            RealTimeFeeder feeder(fifo, pcm, rate);
            processEventsUntil([&] { return feeder.isDone(); });
            EXPECT_TRUE(feeder.succeeded());
        }
        // The last pieces pass through the server.
        processEventsUntil([&] {
            const std::lock_guard guard(lock);
            return received >= expectedBytes;
        });
        service.stop();
        const std::lock_guard guard(lock);
        return chunks;
    }

    static QByteArray joined(const std::vector<AudioChunk> &chunks)
    {
        QByteArray pcm;
        for (const AudioChunk &chunk : chunks)
            pcm += chunk.pcm;
        return pcm;
    }

    // Path of the pipe behind the session's default microphone, taken from the environment; it is
    // empty if the variable is unset.
    const QString sessionFifo = qEnvironmentVariable("PULSE_MIC_FIFO");
};

TEST_F(
    AudioCaptureServiceDesktopTest, SpeechFromTheDefaultMicrophoneArrivesAsSixteenKilohertzChunks)
{
    const QByteArray input = speech(16000);
    // More than one second of 16-bit mono speech.
    ASSERT_GT(input.size(), 16000 * 2);
    AudioCaptureService service(
        std::make_unique<PulseAudioMicrophoneStream>(std::make_shared<PulseAudioConnection>()));
    ASSERT_FALSE(service.prepare());
    ASSERT_TRUE(service.isPrepared());

    // Whole blocks only: the last partial one waits for frames that never come.
    const qsizetype expected = input.size() / (2048 * 2) * (2048 * 2);
    const auto chunks = record(service, sessionFifo, input, 16000, expected);
    ASSERT_FALSE(chunks.empty());
    // At 16 kHz nothing is resampled: one whole block per chunk.
    for (const AudioChunk &chunk : chunks) {
        EXPECT_EQ(chunk.pcm.size(), 2048 * 2);
        EXPECT_GE(chunk.level, 0.0);
        EXPECT_LE(chunk.level, 1.0);
    }
    const QByteArray captured = joined(chunks);
    EXPECT_EQ(captured.size(), expected);
    // Searches 4000 samples, 250 ms, either way for the delay before the speech and compares up to
    // 32000 samples, two seconds.
    EXPECT_GT(bestCorrelation(samplesOf(captured), samplesOf(input), 4000, 32000), 0.99);
    // The range check above would also pass if every level were 0; this needs at least one loud
    // chunk.
    EXPECT_TRUE(std::any_of(
        chunks.begin(), chunks.end(), [](const AudioChunk &chunk) { return chunk.level > 0.5; }));
}

// A server that makes the record stream only after the opening gave up (a device slow to open)
// must not be left recording the microphone for as long as the program runs.
TEST_F(AudioCaptureServiceDesktopTest, AStreamMadeAfterItsOpeningGaveUpStopsRecording)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const auto connection = std::make_shared<PulseAudioConnection>(server.address());
    // The connection has to be ready before the pause, so that the 64 ms limit runs out on making
    // the stream and not on connecting.
    ASSERT_TRUE(connection->waitUntilReady(hangLimit));
    PulseAudioMicrophoneStream stream(connection);
    {
        const PrivateSoundServer::Pause pause(server);
        ASSERT_TRUE(pause.isPaused());
        const auto failure = stream.start([](const qint16 *, qsizetype) {}, 64ms);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code, PA_ERR_TIMEOUT);
    }
    // Answered in order: once this is, the stream has been made.
    ASSERT_TRUE(runTask(connection->ask(
        [](pa_context *context) {
            return pa_context_get_server_info(
                context, [](pa_context *, const pa_server_info *, void *) {}, nullptr);
        },
        hangLimit)));
    EXPECT_TRUE(processEventsUntil([&] { return server.streamCount(u"source-outputs"_s) == 0; }))
        << "the stream is disconnected once made";
}

TEST_F(AudioCaptureServiceDesktopTest, A44kMicrophoneIsConvertedToSixteenKilohertzByTheServer)
{
    // Declared before the module, so it is destroyed after it and the pipe's folder outlasts the
    // microphone that uses it.
    QTemporaryDir folder(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/quillo-44k-XXXXXX"_s);
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(u"mic.fifo"_s);
    PulseAudioTestModule microphone(u"module-pipe-source"_s,
        {u"source_name=quillo_test_mic_44k"_s, u"file="_s + fifo, u"format=s16le"_s,
            u"rate=44100"_s, u"channels=1"_s});
    ASSERT_TRUE(microphone.isLoaded());

    PulseAudioSourceDirectory directory(std::make_shared<PulseAudioConnection>());
    std::optional<AudioDeviceID> deviceID;
    // A failed listing counts as an empty one, so the assertion below reports it as a missing
    // source.
    for (const AudioSource &source : directory.sources().value_or(QList<AudioSource> {})) {
        if (source.uid == u"quillo_test_mic_44k"_s)
            deviceID = source.id;
    }
    ASSERT_TRUE(deviceID);

    AudioCaptureService service(
        std::make_unique<PulseAudioMicrophoneStream>(std::make_shared<PulseAudioConnection>()));
    ASSERT_FALSE(service.setPreferredInputDevice(*deviceID));
    const QByteArray input = speech(44100);
    // The server resamples; a chunk holds 2048 frames of 44.1 kHz, 743 samples at 16 kHz. The
    // last partial block and the resampler's short delay stay behind.
    const auto converted = qsizetype(double(input.size() / 2) * 16000 / 44100);
    // One block fewer than the whole ones: 441000 bytes are 220500 frames, or 80000 samples at 16
    // kHz, which hold 107 blocks; 106 are awaited, 157516 bytes.
    const qsizetype expected = (converted / 743 - 1) * 743 * 2;
    const auto recorded = record(service, fifo, input, 44100, expected);
    ASSERT_FALSE(recorded.empty());
    for (const AudioChunk &chunk : recorded)
        EXPECT_EQ(chunk.pcm.size(), 743 * 2);
    const QByteArray captured = joined(recorded);
    EXPECT_GE(captured.size(), expected);
    // Resampling must not yield more than the whole input converted.
    EXPECT_LE(captured.size(), converted * 2);
    // The same speech, resampled by another resampler.
    EXPECT_GT(bestCorrelation(samplesOf(captured), samplesOf(speech(16000)), 4000, 32000), 0.98);
}

TEST_F(AudioCaptureServiceDesktopTest, TheStreamRecordsFromTheChosenSourceAndRefusesUnknownOnes)
{
    PulseAudioSourceDirectory directory(std::make_shared<PulseAudioConnection>());
    const auto defaultID = directory.defaultSourceID();
    ASSERT_TRUE(defaultID);

    AudioCaptureService service(
        std::make_unique<PulseAudioMicrophoneStream>(std::make_shared<PulseAudioConnection>()));
    // A device is reported only while recording: none before the start, the default source during
    // it, and none again after the stop.
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);
    ASSERT_FALSE(runTask(service.start([](const AudioChunk &) {})));
    EXPECT_EQ(service.currentInputDeviceID(), defaultID);
    service.stop();
    EXPECT_EQ(service.currentInputDeviceID(), std::nullopt);

    // Choosing an unknown ID while idle succeeds; the refusal comes from prewarm, when the source
    // is needed.
    ASSERT_FALSE(service.setPreferredInputDevice(4000000));
    const auto error = service.prewarm();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AudioCaptureError::Kind::deviceSelectionFailed);
}

} // namespace
