/*
 * Streams synthesized English speech through the real-time client to an emulated service and
 * checks that the audio arrives unchanged. External programs produce raw PCM, the test cuts it
 * into capture-sized chunks, and a coroutine appends them at the pace of live capture. The client
 * must be connected and ready before feeding starts, and finished before its transcript and the
 * emulator's recorded frames are compared with the input.
 */
#include "Audio/Speech/SonioxRealtimeClient.h"

#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Support/Sleep.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One capture block: 2048 frames at 48 kHz become 682 samples at 16 kHz.
constexpr qsizetype blockBytes = 682 * 2;
// 682 samples at 16000 per second last 0.042625 s, so this must change together with the block
// size.
constexpr std::chrono::nanoseconds chunkDuration = 42625us;
// Three seconds of 16000 samples at 2 bytes each, 96000 bytes.
constexpr qsizetype maximumSpeechBytes = 3 * 32000;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start, crashes, exits with a non-zero code or outlasts the limit
    // counts as failed.
    return process.waitForFinished(hangLimitMsecs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Spoken English as 16 kHz mono signed 16-bit little-endian PCM, at most three seconds.
std::optional<QByteArray> synthesizeSpeech(const QTemporaryDir &folder)
{
    const QString wave = folder.filePath(u"speech.wav"_s);
    const QString raw = folder.filePath(u"speech.raw"_s);
    if (!run(u"espeak-ng"_s,
            {u"-v"_s, u"en"_s, u"-s"_s, u"170"_s, u"-w"_s, wave,
                u"Quillo streams this sentence to the speech service."_s})
        || !run(u"sox"_s,
            {wave, u"-r"_s, u"16000"_s, u"-c"_s, u"1"_s, u"-b"_s, u"16"_s, u"-e"_s,
                u"signed-integer"_s, u"-L"_s, u"-t"_s, u"raw"_s, raw}))
        return std::nullopt;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The limit is even, so the cut never splits a 16-bit sample; shorter speech is returned
    // whole.
    return file.readAll().left(maximumSpeechBytes);
}

// Feeds the chunks as a microphone would: each one when its audio has been captured.
QCoro::Task<> feedLive(
    RealtimeTranscribing &client, const QList<QByteArray> &chunks, std::chrono::nanoseconds start)
{
    Clock &clock = SystemClock::shared();
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        // Each wait is measured from the common start, so lateness does not add up: chunk 0 is due
        // after 42.625 ms and chunk 1 after 85.25 ms, whatever the earlier appends took.
        co_await sleep(clock, start + (i + 1) * chunkDuration - clock.continuousTime(), {});
        client.append(chunks[i]);
    }
}

TEST(SonioxRealtimeStreamingTest, RealSpeechArrivesByteExactOneFramePerChunk)
{
    if (QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
        GTEST_SKIP() << "espeak-ng is not installed";
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto speech = synthesizeSpeech(folder);
    ASSERT_TRUE(speech);
    ASSERT_GT(speech->size(), 32000);

    QList<QByteArray> chunks;
    // The last chunk holds the remainder and may be shorter than a block.
    for (qsizetype offset = 0; offset < speech->size(); offset += blockBytes)
        chunks.append(speech->mid(offset, blockBytes));

    SpeechServiceEmulator service;
    service.acceptKey(u"streaming-test-key"_s);
    service.script.spokenWords = {u"Quillo"_s, u"streams"_s, u"this"_s, u"sentence."_s};
    // The audio comes live, on the real clock; the client's own waits, on a clock that stands
    // still, end only on what they wait for, however slow the machine.
    ManualClock stillClock;
    const auto client = SonioxRealtimeClient::factory(
        service.url(), {SpeechServiceEmulator::clientConfiguration(), &stillClock})();
    QStringList transcripts;
    client->prepare();
    QObject::connect(client.get(), &RealtimeTranscribing::transcriptChanged,
        [&](const QString &text) { transcripts.append(text); });
    QObject::connect(client.get(), &RealtimeTranscribing::failed,
        [](const QString &) { ADD_FAILURE() << "the client failed"; });
    ASSERT_FALSE(client->connect(u"streaming-test-key"_s));
    ASSERT_FALSE(runTask(client->waitUntilReady({})));

    const auto feedStart = SystemClock::shared().continuousTime();
    runTask(feedLive(*client, chunks, feedStart));
    const auto result = runTask(client->finish({}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value().transcript, u"Quillo streams this sentence."_s);
    EXPECT_FALSE(transcripts.isEmpty());

    const EmulatedConnection connection = service.connections().back();
    // After the speech come 6400 zero bytes, which is 200 ms of silence at 32000 bytes per second.
    EXPECT_EQ(connection.audio(), *speech + QByteArray(6400, '\0'));

    qsizetype index = 0;
    for (const EmulatedFrame &frame : connection.frames) {
        // Once all chunks are matched, later binary frames such as the trailing silence are
        // ignored, which also keeps the index in range.
        if (frame.kind != EmulatedFrame::Kind::binary || index == chunks.size())
            continue;
        EXPECT_EQ(frame.data, chunks[index]);
        ++index;
    }
    // Without this, a connection with too few binary frames would pass the loop.
    EXPECT_EQ(index, chunks.size());
}

} // namespace
