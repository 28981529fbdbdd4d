#pragma once

#include "Audio/RecordingArchiving.h"

#include <QByteArray>
#include <QString>

#include <chrono>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace Quillo {

class RecordingArchiveEncoderProgram;
class RecordingArchiveEncoding;

// The recording of one dictation as an AAC file in "Quillo-RecordingArchive", a private folder in
// the per-user temporary folder. Held in memory until the session decides; once enabled, a worker
// thread of the archive's own creates the file and encodes the held audio and the chunks that
// follow. Nothing reads the file before it is finished, so the worker wakes only once
// `encodingBatch` bytes have gathered, not for every chunk: appending only queues.
//
// The worker starts the encoder program and waits until it is ready, within the program's
// response limit: `finish` only marks the end of the recording, and the worker encodes what is
// queued, completes and hashes the file once the program runs, then hands the file out on the
// main thread. So a recording ended before its encoder was ready keeps all of its audio. A
// program that stops answering or taking the audio for longer than its limit is ended and the
// recording fails, handed out as none. `disable`, `settle` past its deadline and the destructor
// never wait for the program: they stop the worker's wait, end the program and drop the recording.
//
// Threads: `lock` guards the state, the held audio, the queue and the finish. The worker owns the
// file while it runs (from `setEnabled(true)` until it has completed the file, or `disable` or
// the destructor has ended it); `fail` and `releaseFile` touch the file only on the worker or once
// it has ended. `finish`, `disable` and the destructor run on the main thread.
class RecordingArchive final : public RecordingArchiving
{
public:
    enum class State {
        pending,
        enabled,
        disabled,
        failed,
        finished,
    };

    // 20 s of 16 kHz mono 16-bit audio.
    static constexpr qsizetype pendingLimit = 640000;
    // What the worker waits to gather before it encodes: 0.4 s of 16 kHz mono 16-bit audio.
    static constexpr qsizetype encodingBatch = 12800;

    // `temporaryFolder` holds the archive folder; empty for the user's own temporary folder
    // (`userTemporaryFolder`). It must exist. `encoder` encodes the file; without it, the
    // installed encoder program does.
    explicit RecordingArchive(
        QString temporaryFolder = {}, const RecordingArchiveEncoderProgram *encoder = nullptr);
    ~RecordingArchive() override;

    void append(const QByteArray &pcm) override;
    // Deciding true starts the worker, which creates the file and encodes the held audio: the
    // main thread neither waits for the disk or the encoder's start nor encodes up to 20 s of
    // audio here.
    void setEnabled(bool enabled) override;
    void finish(qint64 durationMS, FinishedHandler finished) override;
    std::optional<RecordingArchiveResult> settle(
        std::chrono::steady_clock::time_point deadline) override;
    void disable() override;

    State state() const;

    // Deletes the recording files left in the archive folder under `temporaryFolder` (empty for
    // `userTemporaryFolder`) by an earlier run that ended before the history took them, such as
    // the empty file of a run that was killed. Files made after this call began are kept: they
    // belong to this run's recordings. Blocks on the disk: never on the interface thread.
    static void removeLeftovers(const QString &temporaryFolder = {});

    // $XDG_RUNTIME_DIR; without it, "quillo-<uid>" in the system's temporary folder, made 0700 on
    // first use, the same for every run. None when it cannot be made, or is refused as a link, a
    // folder of someone else's or one others could enter (logged once).
    static std::optional<QString> userTemporaryFolder();

private:
    // The worker's loop: creates the file and starts its encoder unless `stop` comes first, then
    // encodes the queue a batch at a time until it is told to end, or completes the file once the
    // recording is finished and everything queued is encoded.
    void encodeQueued(std::stop_token stop);
    // On the worker, with `lock` held through `guard`: completes, checks and hashes the file,
    // outside the lock, and keeps what `finish` hands out.
    void completeFile(std::unique_lock<std::mutex> &guard);
    // Ends the worker and drops what is queued; a worker still waiting for its encoder to start
    // ends at once. Not on the worker.
    void endWorker();
    // With `lock` held: hands out the finished file (or none) on the main thread, when a finish
    // waits for it.
    void postFinished();
    // On the worker, with `lock` held, as it returns.
    void endWork();
    // On the main thread.
    void deliverFinished();
    // Runs `call` on the main thread unless the archive is destroyed first.
    void callOnMainThread(std::function<void()> call) const;
    // On the worker, or once it has ended.
    bool openFile(std::stop_token stop);
    // Writes the whole samples of every piece of `batch` (each piece's odd last byte dropped).
    bool writeBatch(const std::deque<QByteArray> &batch);
    // The caller holds `lock` and is the worker, or the worker has ended.
    void fail();
    // Drops the writer, the held audio and the queue; gives the file's path, if one was named.
    std::optional<QString> releaseFile();
    // With `lock` held.
    void dropQueue();

    mutable std::mutex lock;
    std::condition_variable queueChanged;
    // Signalled when the worker has ended its work (`workerDone`).
    std::condition_variable workerEnded;
    bool workerDone = false;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    bool workerEnding = false;
    // The recording has ended: no more audio is queued, and the worker completes the file.
    bool finishing = false;
    qint64 finishedDurationMS = 0;
    FinishedHandler whenFinished;
    // The completed file until `whenFinished` has it.
    std::optional<RecordingArchiveResult> handedOut;
    // What the hand-outs posted to the main thread check: none runs once the archive is gone.
    const std::shared_ptr<const bool> lifetime = std::make_shared<const bool>(true);
    std::jthread worker;
    const QString temporaryFolder;
    const RecordingArchiveEncoderProgram &encoder;
    State current = State::pending;
    QByteArray bufferedPCM;
    std::unique_ptr<RecordingArchiveEncoding> file;
    // Open, for reading and writing, from the file's creation until it is finished or dropped.
    int fileDescriptor = -1;
    std::optional<QString> filePath;
};

// Makes a new archive in the user's temporary folder for each recording. Made once at launch: it
// first has the leftovers of earlier runs removed on a worker thread.
RecordingArchiveFactory makeRecordingArchiveFactory();

} // namespace Quillo
