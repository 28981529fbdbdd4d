#include "Audio/RecordingArchive.h"
#include "Audio/RecordingArchiveEncoderProgram.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/HeldEncoderProgram.h"
#include "Fakes/ScopedEnvironment.h"
#include "Fakes/StandInEncoderProgram.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <thread>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

constexpr int samplesPerSecond = 16000;
// Two bytes a sample on one channel: 32000 bytes are one second.
constexpr int bytesPerSecond = 2 * samplesPerSecond;
// One 2048-frame capture block at 48 kHz, converted.
constexpr int chunkBytes = 2 * 683;

// A 440 Hz tone, `bytes` long, as 16 kHz mono s16le.
QByteArray tone(qsizetype bytes)
{
    // The loop writes each byte, so the buffer needs no initial value.
    QByteArray pcm(bytes, Qt::Uninitialized);
    for (qsizetype index = 0; index < bytes; ++index) {
        // index / 2 is the sample number, so both bytes of a pair are cut from the same value, low
        // byte first. An odd length ends in the low byte of an unfinished sample. Every call
        // starts the wave again at phase zero.
        const auto sample = qint16(
            8000 * std::sin(2 * std::numbers::pi * 440 * double(index / 2) / samplesPerSecond));
        pcm[index] = char(index % 2 == 0 ? sample & 0xff : (sample >> 8) & 0xff);
    }
    return pcm;
}

void appendInChunks(RecordingArchive &archive, const QByteArray &pcm)
{
    // mid() shortens the last chunk to what is left. chunkBytes is even, so no sample is split
    // between two chunks.
    for (qsizetype offset = 0; offset < pcm.size(); offset += chunkBytes)
        archive.append(pcm.mid(offset, chunkBytes));
}

// The archive's worker has taken up the queued audio and failed.
bool failsSoon(const RecordingArchive &archive)
{
    return processEventsUntil([&] { return archive.state() == RecordingArchive::State::failed; });
}

// lstat() describes a link itself and not what it points to. A path that cannot be read gives 0,
// which matches none of the modes the tests expect.
mode_t permissions(const QString &path)
{
    // The keyword is needed because stat also names a function.
    struct stat status
    { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // Drops the file type and keeps the permission, set-id and sticky bits.
    return status.st_mode & 07777;
}

// What ffprobe says of the file's audio stream ("codec_name", "sample_rate", ...).
std::map<QString, QString> probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s,
        {u"-v"_s, u"error"_s, u"-show_entries"_s,
            u"stream=codec_name,profile,sample_rate,channels,duration_ts"_s, u"-of"_s,
            u"default=noprint_wrappers=1"_s, path});
    ffprobe.waitForFinished(hangLimitMsecs);
    std::map<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        // Lines without a key before the equals sign are skipped. If ffprobe fails the map stays
        // empty, and the tests' at() then throws instead of comparing a made-up value.
        if (equals > 0)
            fields[line.first(equals)] = line.sliced(equals + 1);
    }
    return fields;
}

// The file's audio as ffmpeg decodes it, in 16 kHz mono s16le.
QByteArray decode(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
        {u"-v"_s, u"error"_s, u"-i"_s, path, u"-f"_s, u"s16le"_s, u"-ar"_s, u"16000"_s, u"-ac"_s,
            u"1"_s, u"-"_s});
    // If ffmpeg fails the result is empty, which signalToNoise() counts as silence and rates at 0
    // dB.
    ffmpeg.waitForFinished(hangLimitMsecs);
    return ffmpeg.readAllStandardOutput();
}

// How far `decoded` lies from `original` (both s16le), over the original's length, in decibels
// of the original's power over the difference's.
double signalToNoise(const QByteArray &original, const QByteArray &decoded)
{
    const auto sample = [](const QByteArray &pcm, qsizetype index) {
        // The bytes go through quint8 so that a negative char does not spread its sign over the
        // high byte; the sign comes back with the cast to qint16.
        return double(qint16(quint8(pcm[2 * index]) | quint8(pcm[2 * index + 1]) << 8));
    };
    double signal = 0;
    double noise = 0;
    for (qsizetype index = 0; index < original.size() / 2; ++index) {
        const double expected = sample(original, index);
        // Samples missing from the decoded audio count as zero, so a file that is too short is
        // rated as noise. Extra samples past the original's end are ignored.
        const double actual = 2 * index + 1 < decoded.size() ? sample(decoded, index) : 0;
        signal += expected * expected;
        noise += (expected - actual) * (expected - actual);
    }
    // The lower bound on the noise avoids a division by zero when both are identical.
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

bool hasEnded(pid_t process)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A program that has
    // exited but has not been reaped still exists, so true also means that its parent has
    // collected it.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

class RecordingArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(base.isValid()); }

    // The fixture does not create this folder: the archive does, unless a test puts a link or a
    // folder of its own there first.
    QString archiveFolder() const { return base.path() + u"/Quillo-RecordingArchive"_s; }
    QStringList archivedFiles() const
    {
        // Hidden and system entries are included so that a file under a dot name would not go
        // unnoticed. A folder that does not exist gives an empty list.
        return QDir(archiveFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static bool hasFfprobe() { return !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty(); }
    // The result's size and SHA-256 are those of its file.
    static void expectDescribesItsFile(const RecordingArchiveResult &result)
    {
        QFile file(result.url.toLocalFile());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(result.bytes, bytes.size());
        EXPECT_EQ(result.sha256,
            QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    QTemporaryDir base;
};

TEST_F(RecordingArchiveTest, HoldsAtMostTwentySecondsBeforeTheDecision)
{
    struct Case
    {
        const char *label;
        qsizetype extra;
        RecordingArchive::State expected;
    };
    const Case cases[] = {
        {"exactly the limit", 0, RecordingArchive::State::pending},
        {"one byte more", 1, RecordingArchive::State::failed},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        RecordingArchive archive(base.path());
        appendInChunks(archive, tone(RecordingArchive::pendingLimit));
        // Appends nothing in the first case and a single byte in the second, which is enough to
        // tip the held audio over the limit.
        archive.append(QByteArray(item.extra, 'x'));
        EXPECT_EQ(archive.state(), item.expected);

        // The limit applies to undecided audio only. In the first case the chunk after the
        // decision is accepted; in the second the decision comes too late to revive the failed
        // archive.
        archive.setEnabled(true);
        archive.append(tone(chunkBytes));
        const auto result = finishAndWait(archive, 20000);
        EXPECT_EQ(result.has_value(), item.extra == 0);
        // The file is removed here so that the emptiness check below, and the next case, see only
        // what the archive left by itself.
        if (result)
            QFile::remove(result->url.toLocalFile());
        EXPECT_TRUE(archivedFiles().isEmpty());
    }
}

TEST_F(RecordingArchiveTest, KeepsTheHeldAudioAndWhatFollowsInAPrivateAacFile)
{
    RecordingArchive archive(base.path());
    // Three seconds are held and one follows the decision. The 4 s must all be in the file, which
    // makes 4 x 16000 = 64000 samples.
    appendInChunks(archive, tone(3 * bytesPerSecond));
    archive.setEnabled(true);
    appendInChunks(archive, tone(bytesPerSecond));
    EXPECT_EQ(archive.state(), RecordingArchive::State::enabled);

    const auto result = finishAndWait(archive, 4000);
    ASSERT_TRUE(result);
    EXPECT_EQ(archive.state(), RecordingArchive::State::finished);
    const QString path = result->url.toLocalFile();
    EXPECT_EQ(QFileInfo(path).absolutePath(), archiveFolder());
    // The file name is an upper-case UUID.
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.m4a$"_s)
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
    EXPECT_EQ(permissions(archiveFolder()), 0700u);
    EXPECT_EQ(permissions(path), 0600u);

    EXPECT_EQ(result->durationMS, 4000);
    expectDescribesItsFile(*result);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(result->sha256).hasMatch());

    // The checks above have already run by now; only those on the encoded stream are skipped.
    if (!hasFfprobe())
        GTEST_SKIP() << "ffprobe is not installed";
    const auto stream = probe(path);
    EXPECT_EQ(stream.at(u"codec_name"_s), u"aac"_s);
    EXPECT_EQ(stream.at(u"profile"_s), u"LC"_s);
    EXPECT_EQ(stream.at(u"sample_rate"_s), u"16000"_s);
    EXPECT_EQ(stream.at(u"channels"_s), u"1"_s);
    // The stream counts its duration in samples, so this measures the encoded audio itself and not
    // the time passed to finish().
    EXPECT_EQ(stream.at(u"duration_ts"_s), QString::number(4 * samplesPerSecond));
}

TEST_F(RecordingArchiveTest, WithoutTheEncoderProgramTheRecordingFailsAndSaysWhy)
{
    const auto sink = std::make_shared<CapturingLogSink>();
    const ScopedLogSink scopedSink(sink);
    const QString missing = base.filePath(u"quillo-archive-encoder"_s);
    // The program is looked for at this one path, where nothing exists. It is declared before the
    // archive, which keeps a pointer to it, and so is destroyed after it.
    RecordingArchiveEncoderProgram encoder({missing});
    RecordingArchive archive(base.path(), &encoder);
    appendInChunks(archive, tone(bytesPerSecond));
    archive.setEnabled(true);
    appendInChunks(archive, tone(bytesPerSecond));

    // The worker finds no encoder program.
    EXPECT_TRUE(failsSoon(archive));
    EXPECT_FALSE(finishAndWait(archive, 2000));
    EXPECT_TRUE(archivedFiles().isEmpty());
    const auto entries = sink->entries();
    // Two appends and a finish still give a single log line for the recording.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().level, LogLevel::error);
    EXPECT_TRUE(entries.front().line.startsWith(
        u"recording_archive_encoder_missing looked_in="_s + missing + u' '));
}

TEST_F(RecordingArchiveTest, WritesWholeSamplesOnly)
{
    if (!hasFfprobe())
        GTEST_SKIP() << "ffprobe is not installed";
    RecordingArchive archive(base.path());
    archive.setEnabled(true);
    // 32001 bytes and then one more. Joined up they would make 16001 samples, but 16000 are
    // expected: the odd byte ending a chunk is dropped and not completed by the next chunk.
    archive.append(tone(bytesPerSecond + 1));
    archive.append(QByteArray(1, 'x'));
    const auto result = finishAndWait(archive, 1000);
    ASSERT_TRUE(result);
    EXPECT_EQ(
        probe(result->url.toLocalFile()).at(u"duration_ts"_s), QString::number(samplesPerSecond));
}

// The held audio and the chunks that follow, in their order and at their scale, sample for
// sample where the decoder puts them.
TEST_F(RecordingArchiveTest, DecodesToTheAudioItWasGiven)
{
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // Both halves are cut from one continuous tone, so a lost chunk would put the rest of the wave
    // out of step and ruin the ratio.
    const QByteArray pcm = tone(2 * bytesPerSecond);
    RecordingArchive archive(base.path());
    appendInChunks(archive, pcm.first(bytesPerSecond));
    archive.setEnabled(true);
    appendInChunks(archive, pcm.sliced(bytesPerSecond));
    const auto result = finishAndWait(archive, 2000);
    ASSERT_TRUE(result);
    // At 20 dB the difference has a hundredth of the tone's power, which leaves room for lossy
    // encoding but not for shifted or rescaled audio.
    EXPECT_GE(signalToNoise(pcm, decode(result->url.toLocalFile())), 20);
}

// The decision comes from the main thread while the capture thread appends.
TEST_F(RecordingArchiveTest, LosesNoChunkWhenDecidedDuringCapture)
{
    if (!hasFfprobe())
        GTEST_SKIP() << "ffprobe is not installed";
    RecordingArchive archive(base.path());
    // 640 samples, or 40 ms. The 200 chunks come to 128000 samples.
    const QByteArray chunk = tone(2 * 640);
    constexpr int chunks = 200;
    std::thread capture([&] {
        for (int index = 0; index < chunks; ++index)
            archive.append(chunk);
    });
    // Nothing fixes where among the appends this falls. Wherever it does, each chunk has to be
    // either held or passed on, never lost in between.
    archive.setEnabled(true);
    // The join comes before the finish because audio appended after a finish is not part of the
    // recording.
    capture.join();
    const auto result = finishAndWait(archive, 3200);
    ASSERT_TRUE(result);
    EXPECT_EQ(probe(result->url.toLocalFile()).at(u"duration_ts"_s), QString::number(640 * chunks));
}

TEST_F(RecordingArchiveTest, KeepsHeldAudioWhenNoChunkFollowsTheDecision)
{
    RecordingArchive archive(base.path());
    appendInChunks(archive, tone(bytesPerSecond));
    // The archive's worker makes the file and encodes the held audio.
    archive.setEnabled(true);
    const auto result = finishAndWait(archive, 1000);
    ASSERT_TRUE(result);
    // Only the sample count depends on ffprobe; that a file was handed out is checked either way.
    if (hasFfprobe()) {
        EXPECT_EQ(probe(result->url.toLocalFile()).at(u"duration_ts"_s),
            QString::number(samplesPerSecond));
    }
}

// The worker encodes a batch at a time; the finish encodes what has gathered short of one. In
// 40 ms chunks, whose durations the container keeps exactly.
TEST_F(RecordingArchiveTest, FinishKeepsEveryChunkGatheredShortOfABatch)
{
    if (!hasFfprobe())
        GTEST_SKIP() << "ffprobe is not installed";
    // 32000 / 25 = 1280 bytes, which is 40 ms or 640 samples. `batch` is the number of such chunks
    // in one encoding batch.
    constexpr qsizetype chunk = bytesPerSecond / 25;
    constexpr qsizetype batch = RecordingArchive::encodingBatch / chunk;
    struct Case
    {
        const char *label;
        qsizetype heldChunks;
        qsizetype followingChunks;
    };
    // The cases lie on both sides of the batch boundary. Two held chunks and batch - 3 following
    // make batch - 1, one chunk short of a batch.
    const Case cases[] = {
        {"one chunk held, none followed", 1, 0},
        {"none held, one chunk followed", 0, 1},
        {"held and followed, short of a batch", 2, batch - 3},
        {"exactly a batch followed", 0, batch},
        {"a batch and one chunk followed", 0, batch + 1},
        {"several batches and a rest followed", batch, 3 * batch + 2},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        RecordingArchive archive(base.path());
        for (qsizetype index = 0; index < item.heldChunks; ++index)
            archive.append(tone(chunk));
        archive.setEnabled(true);
        for (qsizetype index = 0; index < item.followingChunks; ++index)
            archive.append(tone(chunk));
        const auto result = finishAndWait(archive, 1000);
        ASSERT_TRUE(result);
        // Two bytes make a sample, so a single chunk must come out as 1280 / 2 = 640. The 1000 ms
        // passed to finish() are the same for all cases and have no bearing on this count.
        EXPECT_EQ(probe(result->url.toLocalFile()).at(u"duration_ts"_s),
            QString::number((item.heldChunks + item.followingChunks) * chunk / 2));
        QFile::remove(result->url.toLocalFile());
    }
}

TEST_F(RecordingArchiveTest, DiscardedRecordingsLeaveNoFile)
{
    {
        SCOPED_TRACE("decided against");
        RecordingArchive archive(base.path());
        appendInChunks(archive, tone(bytesPerSecond));
        archive.setEnabled(false);
        // The first decision stands: enabling after a refusal changes nothing, and the audio that
        // follows is not recorded.
        archive.setEnabled(true);
        appendInChunks(archive, tone(bytesPerSecond));
        EXPECT_EQ(archive.state(), RecordingArchive::State::disabled);
        EXPECT_FALSE(finishAndWait(archive, 2000));
        EXPECT_TRUE(archivedFiles().isEmpty());
    }
    {
        SCOPED_TRACE("disabled while writing");
        RecordingArchive archive(base.path());
        archive.setEnabled(true);
        appendInChunks(archive, tone(bytesPerSecond));
        // Waits until the worker has made the file, so that disable() has something to remove. The
        // folder is checked right after the call, so the removal must be done when disable()
        // returns.
        EXPECT_TRUE(processEventsUntil([&] { return archivedFiles().size() == 1; }));
        archive.disable();
        EXPECT_EQ(archive.state(), RecordingArchive::State::disabled);
        EXPECT_TRUE(archivedFiles().isEmpty());
        EXPECT_FALSE(finishAndWait(archive, 1000));
    }
    {
        SCOPED_TRACE("disabled with less than a batch gathered");
        RecordingArchive archive(base.path());
        archive.setEnabled(true);
        // One chunk short of a batch. The file appears although no full batch has gathered, so it
        // has to be removed in this case too.
        appendInChunks(archive, tone(RecordingArchive::encodingBatch - chunkBytes));
        EXPECT_TRUE(processEventsUntil([&] { return archivedFiles().size() == 1; }));
        archive.disable();
        EXPECT_EQ(archive.state(), RecordingArchive::State::disabled);
        EXPECT_TRUE(archivedFiles().isEmpty());
    }
    {
        SCOPED_TRACE("never decided");
        RecordingArchive archive(base.path());
        appendInChunks(archive, tone(bytesPerSecond));
        // A finish without a decision counts as a decision against keeping the audio.
        EXPECT_FALSE(finishAndWait(archive, 1000));
        EXPECT_EQ(archive.state(), RecordingArchive::State::disabled);
    }
}

// The file handed out belongs to the history once moved; one still in the archive folder is
// removed by a later finish or disable.
TEST_F(RecordingArchiveTest, ALaterFinishOrDisableRemovesTheFileLeftBehind)
{
    // After the first finish the file is still in the archive folder because nobody has moved it.
    // The second call removes it but leaves the state at finished, and a second finish hands out
    // nothing.
    for (const bool finishAgain : {true, false}) {
        SCOPED_TRACE(finishAgain ? "finish" : "disable");
        RecordingArchive archive(base.path());
        archive.setEnabled(true);
        appendInChunks(archive, tone(bytesPerSecond));
        const auto first = finishAndWait(archive, 1000);
        ASSERT_TRUE(first);
        ASSERT_TRUE(QFile::exists(first->url.toLocalFile()));
        if (finishAgain)
            EXPECT_FALSE(finishAndWait(archive, 1000));
        else
            archive.disable();
        EXPECT_EQ(archive.state(), RecordingArchive::State::finished);
        EXPECT_FALSE(QFile::exists(first->url.toLocalFile()));
    }
}

TEST_F(RecordingArchiveTest, RefusesAnArchiveFolderThatIsALinkOrSomeoneElses)
{
    QTemporaryDir elsewhere;
    // The link stands where the archive would make its folder, so following it would put the
    // recording into `elsewhere`.
    ASSERT_TRUE(QFile::link(elsewhere.path(), archiveFolder()));
    RecordingArchive linked(base.path());
    linked.setEnabled(true);
    linked.append(tone(chunkBytes));
    // The worker does the refusing, so the failure shows only some time after the append.
    EXPECT_TRUE(failsSoon(linked));
    EXPECT_FALSE(finishAndWait(linked, 100));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    // Removes the link itself and leaves its target alone.
    ASSERT_TRUE(QFile::remove(archiveFolder()));

    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    ASSERT_TRUE(QDir().mkdir(archiveFolder()));
    // Needs root. The id only has to differ from that of the user running the test.
    ASSERT_EQ(::chown(QFile::encodeName(archiveFolder()).constData(), 65534, 65534), 0);
    RecordingArchive foreign(base.path());
    foreign.setEnabled(true);
    foreign.append(tone(chunkBytes));
    EXPECT_TRUE(failsSoon(foreign));
    EXPECT_TRUE(archivedFiles().isEmpty());
}

// Unlike a link or another user's folder, a folder of one's own with too wide a mode is narrowed
// to 0700 and then used. The worker does this, hence the waiting.
TEST_F(RecordingArchiveTest, ClosesAnOwnArchiveFolderThatOthersCouldEnter)
{
    ASSERT_TRUE(QDir().mkdir(archiveFolder()));
    ASSERT_TRUE(QFile::setPermissions(archiveFolder(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther));
    RecordingArchive archive(base.path());
    archive.setEnabled(true);
    archive.append(tone(chunkBytes));
    EXPECT_TRUE(processEventsUntil([&] { return permissions(archiveFolder()) == 0700u; }));
    EXPECT_EQ(archive.state(), RecordingArchive::State::enabled);
    archive.disable();
}

// Without a runtime folder, every run of the user meets in "quillo-<uid>" in the temporary folder:
// a recording an earlier run left there goes at the next launch.
TEST_F(RecordingArchiveTest, UsesTheRuntimeFolderElseTheUsersOwnInTheTemporaryFolder)
{
    {
        // The runtime folder is used as it is, without a "quillo-" folder inside. The inner scope
        // puts the variable back before it is set again below.
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
        EXPECT_EQ(RecordingArchive::userTemporaryFolder(), base.path());
    }

    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedEnvironment temporary("TMPDIR", QFile::encodeName(base.path()));
    const QString own = base.path() + u"/quillo-"_s + QString::number(::geteuid());
    EXPECT_EQ(RecordingArchive::userTemporaryFolder(), own);
    // Asking for the folder has already created it, closed to others.
    EXPECT_EQ(permissions(own), 0700u);

    // Constructed without a path, the archive works in userTemporaryFolder().
    RecordingArchive archive;
    archive.setEnabled(true);
    archive.append(tone(chunkBytes));
    const auto result = finishAndWait(archive, 40);
    ASSERT_TRUE(result);
    const QString left = result->url.toLocalFile();
    EXPECT_EQ(QFileInfo(left).absolutePath(), own + u"/Quillo-RecordingArchive"_s);

    // Left by a run that ended an hour ago, and found again by this one.
    const auto hourAgo = std::chrono::duration_cast<std::chrono::seconds>(
        (std::chrono::system_clock::now() - std::chrono::hours(1)).time_since_epoch());
    // The first entry is the access time, the second the modification time. Without this the file
    // would be as new as this run, and the clean-up spares files made by its own run.
    const std::array<timespec, 2> times {
        timespec {hourAgo.count(), 0}, timespec {hourAgo.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(left).constData(), times.data(), 0), 0);
    RecordingArchive::removeLeftovers();
    EXPECT_FALSE(QFile::exists(left));
}

// Every user can know the folder's name: one that is a link, open to others or someone else's is
// refused as it is, neither followed nor repaired, and no recording is made in it.
TEST_F(RecordingArchiveTest, RefusesATemporaryFolderThatIsALinkOpenToOthersOrSomeoneElses)
{
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedEnvironment temporary("TMPDIR", QFile::encodeName(base.path()));
    const QString own = base.path() + u"/quillo-"_s + QString::number(::geteuid());
    const QString elsewhere = base.path() + u"/elsewhere"_s;
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    // Each case has one thing wrong and the rest in order: the link, for instance, leads to a
    // folder of the user's own with mode 0700.
    const struct Case
    {
        const char *name;
        // Where the folder's contents would go, and its mode, which must stay.
        QString target;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"a link", elsewhere, 0700, ::geteuid()},
        {"open to the group", own, 0750, ::geteuid()},
        {"open to everyone", own, 0777, ::geteuid()},
        {"someone else's", own, 0700, 65534},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The last case.
        if (test.owner != ::geteuid() && ::geteuid() != 0)
            GTEST_SKIP() << "handing a folder to another user needs root";
        // For the link case `own` becomes the link, and the mode and owner below are applied to
        // the folder it points to.
        if (test.target == own)
            ASSERT_TRUE(QDir().mkdir(own));
        else
            ASSERT_TRUE(QFile::link(test.target, own));
        const QByteArray target = QFile::encodeName(test.target);
        // The mode is set separately because the one mkdir() gives depends on the umask.
        ASSERT_EQ(::chmod(target.constData(), test.mode), 0);
        // A group of -1 leaves the group unchanged.
        ASSERT_EQ(::chown(target.constData(), test.owner, gid_t(-1)), 0);

        EXPECT_EQ(RecordingArchive::userTemporaryFolder(), std::nullopt);
        RecordingArchive archive;
        archive.setEnabled(true);
        archive.append(tone(chunkBytes));
        EXPECT_TRUE(failsSoon(archive));
        // An unchanged mode shows that the folder was not repaired, and the emptiness below that
        // nothing was made in it.
        EXPECT_EQ(permissions(test.target), test.mode);
        EXPECT_TRUE(QDir(test.target).isEmpty());

        // The next case needs the name free. rmdir() also succeeds only on an empty folder.
        if (test.target == own)
            ASSERT_TRUE(QDir().rmdir(own));
        else
            ASSERT_TRUE(QFile::remove(own));
    }
}

TEST_F(RecordingArchiveTest, AFolderThatCannotBeUsedIsLoggedOnce)
{
    const auto log = std::make_shared<CapturingLogSink>();
    const ScopedLogSink installed(log);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), archiveFolder()));
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());
    // A file, where a folder was expected: nothing can be made in it.
    const QString notAFolder = base.path() + u"/file"_s;
    // Opening the temporary QFile creates the file, and its destructor closes it.
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    const ScopedEnvironment temporary("TMPDIR", QFile::encodeName(notAFolder));

    // Each round meets two refusals: the user's folder cannot be made beneath a file, and the
    // archive folder is a link. The second round has a new archive, so what was already logged
    // must be remembered beyond a single archive.
    for (int recording = 0; recording < 2; ++recording) {
        EXPECT_EQ(RecordingArchive::userTemporaryFolder(), std::nullopt);
        RecordingArchive linked(base.path());
        linked.setEnabled(true);
        linked.append(tone(chunkBytes));
        EXPECT_TRUE(failsSoon(linked));
    }

    QStringList lines;
    for (const auto &entry : log->entries())
        lines.append(entry.line);
    // One line for each path, in the order in which they were first refused.
    EXPECT_EQ(lines,
        QStringList({u"private_folder_refused path="_s + notAFolder + u"/quillo-"_s
                + QString::number(::geteuid()),
            u"private_folder_refused path="_s + archiveFolder()}));
}

// A dictation dropped before the encoder program has started, its recording finished or not: the
// thread that drops it (the interface thread) never waits for the start, the program does not
// outlive the archive, no file is left, and a finish waiting for its file is told there is none
// (a destroyed archive tells nothing).
TEST_F(RecordingArchiveTest, ADropNeverWaitsForTheEncoderProgramToStart)
{
    enum class Ending { disable, destruction };
    for (const bool finished : {false, true}) {
        for (const Ending ending : {Ending::disable, Ending::destruction}) {
            SCOPED_TRACE(
                testing::Message() << "finished " << finished << ", ending " << int(ending));
            // This encoder program starts but does not get ready until open() is called, which
            // keeps the archive in the middle of the start for as long as the test needs.
            const HeldEncoderProgram held(base.path());
            auto archive = std::make_unique<RecordingArchive>(base.path(), &held.encoder());
            appendInChunks(*archive, tone(bytesPerSecond));
            archive->setEnabled(true);
            appendInChunks(*archive, tone(bytesPerSecond));
            std::optional<pid_t> program;
            ASSERT_TRUE(processEventsUntil([&] { return (program = held.started()).has_value(); }));
            // The outer optional is empty until the callback runs; the inner one is empty when the
            // callback is told there is no file. The callback shares ownership, so a late call
            // still finds the variable.
            auto handedOut
                = std::make_shared<std::optional<std::optional<RecordingArchiveResult>>>();
            if (finished) {
                archive->finish(2000, [handedOut](std::optional<RecordingArchiveResult> result) {
                    *handedOut = std::move(result);
                });
            }

            std::atomic<bool> ended {false};
            // The drop runs on a thread of its own so that this one can notice if it blocks.
            std::thread interface([&] {
                if (ending == Ending::disable)
                    archive->disable();
                else
                    archive.reset();
                ended = true;
            });
            // Checked while the program is still held, so the drop can only have returned without
            // waiting for the start.
            EXPECT_TRUE(processEventsUntil([&] { return ended.load(); })) << "waited for the start";
            // Has to come before the join: had the drop waited for the program, the join would
            // otherwise never return.
            held.open();
            interface.join();
            EXPECT_TRUE(hasEnded(*program));
            EXPECT_TRUE(archivedFiles().isEmpty());
            // `archive` may have been reset on the other thread, so it is read only after the
            // join.
            if (archive) {
                EXPECT_EQ(archive->state(), RecordingArchive::State::disabled);
                if (finished) {
                    EXPECT_TRUE(processEventsUntil([&] { return handedOut->has_value(); }));
                    EXPECT_FALSE(handedOut->value().has_value());
                }
            } else {
                // Gives a callback that might have been queued the chance to run before its
                // absence is checked.
                QCoreApplication::processEvents();
                EXPECT_FALSE(handedOut->has_value());
            }
            // The next round holds its program in the same folder and must not come upon this
            // round's pid and gate files.
            QFile::remove(base.filePath(u"held-encoder.pid"_s));
            QFile::remove(base.filePath(u"held-encoder.gate"_s));
        }
    }
}

// An encoder program that hangs (it never says it is ready, or stops taking the audio or
// answering the finish) or fails costs the recording its audio and nothing else: past its limit
// the program is ended, the finish is told there is no file, and no file is left behind.
TEST_F(RecordingArchiveTest, AnEncoderProgramThatHangsOrFailsCostsOnlyTheAudio)
{
    using Behaviour = StandInEncoderProgram::Behaviour;
    for (const Behaviour behaviour : {Behaviour::neverAnswers, Behaviour::readyThenNeverReads,
             Behaviour::readyThenStops, Behaviour::failsAtOnce, Behaviour::readyThenFails}) {
        SCOPED_TRACE(int(behaviour));
        const QTemporaryDir folder;
        // The short limit of 300 ms lets the hanging behaviours reach it quickly.
        const StandInEncoderProgram standIn(
            folder.path(), behaviour, std::chrono::milliseconds(300));
        RecordingArchive archive(folder.path(), &standIn.encoder());
        appendInChunks(archive, tone(bytesPerSecond));
        archive.setEnabled(true);
        // More than a socket holds: a program that does not read blocks the sending.
        appendInChunks(archive, tone(RecordingArchive::pendingLimit));
        auto handedOut = std::make_shared<std::optional<std::optional<RecordingArchiveResult>>>();
        archive.finish(21000, [handedOut](std::optional<RecordingArchiveResult> result) {
            *handedOut = std::move(result);
        });

        ASSERT_TRUE(processEventsUntil([&] { return handedOut->has_value(); }));
        EXPECT_FALSE(handedOut->value().has_value());
        // Awaited separately, since the finish may be answered before the program has gone.
        EXPECT_TRUE(processEventsUntil([&] { return standIn.isGone(); }));
        EXPECT_TRUE(
            QDir(folder.path() + u"/Quillo-RecordingArchive"_s).entryList(QDir::Files).isEmpty());
    }
}

// However long the program's limit, a drop, a quit's settle past its deadline and the
// destruction of an archive whose program hangs mid-recording return at once: the program is
// ended, no file is left, and the settle gives no recording.
TEST_F(RecordingArchiveTest, AHungEncoderProgramHoldsNeitherADropNorTheQuit)
{
    using Behaviour = StandInEncoderProgram::Behaviour;
    enum class Ending { disable, settle, destruction };
    for (const Behaviour behaviour : {Behaviour::readyThenNeverReads, Behaviour::readyThenStops}) {
        for (const Ending ending : {Ending::disable, Ending::settle, Ending::destruction}) {
            SCOPED_TRACE(
                testing::Message() << "behaviour " << int(behaviour) << ", ending " << int(ending));
            const QTemporaryDir folder;
            // With a limit of one hour, a prompt return cannot come from the limit running out.
            const StandInEncoderProgram standIn(folder.path(), behaviour, std::chrono::hours(1));
            auto archive = std::make_unique<RecordingArchive>(folder.path(), &standIn.encoder());
            archive->setEnabled(true);
            appendInChunks(*archive, tone(RecordingArchive::pendingLimit));
            // The endings below must meet a running program, not one that is yet to start.
            ASSERT_TRUE(processEventsUntil([&] { return standIn.started().has_value(); }));
            archive->finish(20000, [](std::optional<RecordingArchiveResult>) {});

            std::atomic<bool> ended {false};
            std::optional<RecordingArchiveResult> settled;
            std::thread quit([&] {
                if (ending == Ending::disable)
                    archive->disable();
                else if (ending == Ending::settle)
                    settled = archive->settle(std::chrono::steady_clock::now());
                else
                    archive.reset();
                ended = true;
            });
            const bool returned = processEventsUntil([&] { return ended.load(); });
            // A failed EXPECT does not end the test, so the thread is still freed and joined
            // below. A std::thread destroyed without a join would terminate the whole test
            // program.
            EXPECT_TRUE(returned) << "waited for the hung program";
            // Frees a quit that waits for the program.
            if (!returned)
                ::kill(*standIn.started(), SIGKILL);
            quit.join();
            // `settled` is written on the other thread and read only after the join. It stays
            // empty for the two other endings.
            EXPECT_FALSE(settled.has_value());
            EXPECT_TRUE(processEventsUntil([&] { return standIn.isGone(); }));
            EXPECT_TRUE(QDir(folder.path() + u"/Quillo-RecordingArchive"_s)
                            .entryList(QDir::Files)
                            .isEmpty());
        }
    }
}

// The recordings an earlier run left in the folder (one killed while its file was empty) go at
// launch; a file this run has made since, and anything that is not a recording, stay.
TEST_F(RecordingArchiveTest, ALaunchRemovesTheRecordingsAnEarlierRunLeftBehind)
{
    ASSERT_TRUE(QDir(base.path()).mkdir(u"Quillo-RecordingArchive"_s));
    // The same mode as the archive gives its own folder.
    ASSERT_TRUE(QFile::setPermissions(
        archiveFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Makes a file whose times lie `age` in the past; a negative age puts them in the future. The
    // times are set after closing, because writing would move them again.
    const auto make = [this](const QString &name, std::chrono::seconds age, QByteArray bytes) {
        QFile file(archiveFolder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto when = std::chrono::system_clock::now() - age;
        const auto seconds
            = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
        const std::array<timespec, 2> times {
            timespec {seconds.count(), 0}, timespec {seconds.count(), 0}};
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times.data(), 0),
            0);
    };
    make(u"0F1E2D3C-0000-4000-8000-000000000001.m4a"_s, std::chrono::hours(30), QByteArray());
    make(u"0F1E2D3C-0000-4000-8000-000000000002.m4a"_s, std::chrono::seconds(120), "aac");
    make(u"notes.txt"_s, std::chrono::hours(30), "kept");
    // Made by this run after the clean-up began.
    make(u"0F1E2D3C-0000-4000-8000-000000000003.m4a"_s, std::chrono::seconds(-60), "aac");

    RecordingArchive::removeLeftovers(base.path());

    // entryList() sorts by name, which puts the digit before the letter.
    EXPECT_EQ(archivedFiles(),
        (QStringList {u"0F1E2D3C-0000-4000-8000-000000000003.m4a"_s, u"notes.txt"_s}));
}

// A dictation ended before its encoder program is ready keeps all of its audio: the finish
// returns at once, the archive waits for the program, encodes what was recorded and hands out the
// file; what comes after the finish is not part of the recording.
TEST_F(RecordingArchiveTest, KeepsEveryChunkOfARecordingEndedBeforeItsEncoderStarted)
{
    const HeldEncoderProgram held(base.path());
    RecordingArchive archive(base.path(), &held.encoder());
    appendInChunks(archive, tone(bytesPerSecond));
    archive.setEnabled(true);
    // 1 s held and 0.5 s after the decision make the 1500 ms passed to finish() below.
    appendInChunks(archive, tone(bytesPerSecond / 2));
    std::optional<pid_t> program;
    ASSERT_TRUE(processEventsUntil([&] { return (program = held.started()).has_value(); }));

    auto handedOut = std::make_shared<std::optional<std::optional<RecordingArchiveResult>>>();
    archive.finish(1500, [handedOut](std::optional<RecordingArchiveResult> result) {
        *handedOut = std::move(result);
    });
    // This second comes after the finish and must not appear in the file.
    appendInChunks(archive, tone(bytesPerSecond));
    // finish() has returned with the program still held: nothing is handed out yet, and the
    // program must not have been ended, since the audio still has to go through it.
    EXPECT_FALSE(handedOut->has_value());
    EXPECT_FALSE(hasEnded(*program));
    held.open();
    ASSERT_TRUE(processEventsUntil([&] { return handedOut->has_value(); }));
    // The first star goes through the shared pointer, the second through the outer optional,
    // leaving the answer itself.
    const std::optional<RecordingArchiveResult> &kept = **handedOut;
    ASSERT_TRUE(kept);
    EXPECT_EQ(archive.state(), RecordingArchive::State::finished);
    EXPECT_EQ(kept->durationMS, 1500);
    EXPECT_EQ(permissions(kept->url.toLocalFile()), 0600u);
    expectDescribesItsFile(*kept);
    EXPECT_TRUE(processEventsUntil([&] { return hasEnded(*program); }));
    if (hasFfprobe()) {
        // 1.5 s at 16000 samples a second are 24000; with the late second it would be 40000.
        EXPECT_EQ(probe(kept->url.toLocalFile()).at(u"duration_ts"_s),
            QString::number(3 * samplesPerSecond / 2));
    }
}

// The audio that came while the encoder program started is in the file with what followed.
TEST_F(RecordingArchiveTest, KeepsTheAudioQueuedWhileTheEncoderStarted)
{
    const HeldEncoderProgram held(base.path());
    RecordingArchive archive(base.path(), &held.encoder());
    // Three separate seconds: one held before the decision, one queued while the program is held,
    // one appended after it is let go. Together they must give 3000 ms and 48000 samples.
    appendInChunks(archive, tone(bytesPerSecond));
    archive.setEnabled(true);
    appendInChunks(archive, tone(bytesPerSecond));
    // Waits until the program runs but is not ready, so the second part is certain to have been
    // appended before the encoder could take it.
    ASSERT_TRUE(processEventsUntil([&] { return held.started().has_value(); }));
    held.open();
    appendInChunks(archive, tone(bytesPerSecond));
    const auto kept = finishAndWait(archive, 3000);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->durationMS, 3000);
    expectDescribesItsFile(*kept);
    if (hasFfprobe()) {
        EXPECT_EQ(probe(kept->url.toLocalFile()).at(u"duration_ts"_s),
            QString::number(3 * samplesPerSecond));
    }
}

} // namespace
