#pragma once

#include "Audio/RecordingArchiving.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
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
// `encodingBatch` bytes have gathered, not for every chunk: appending only queues, and `finish`
// only encodes what is left, completes and hashes the file.
//
// The worker starts the encoder program and waits until it is ready. `finish`, `disable` and the
// destructor never wait for that start: they end the program, and a recording ended before its
// encoder was ready is not kept.
//
// Threads: `lock` guards the state, the held audio and the queue. The worker owns the file while
// it runs (from `setEnabled(true)` until `finish`, `disable` or the destructor has ended it);
// `fail` and `releaseFile` touch the file only on the worker or once it has ended.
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
    std::optional<RecordingArchiveResult> finish(qint64 durationMS) override;
    void disable() override;

    State state() const;
    // Enabled, with its encoder started: a finish from now on keeps the recording.
    bool isEncoding() const;

    // $XDG_RUNTIME_DIR; without it, a private folder with an unpredictable name in the system's
    // temporary folder, made on first use and kept for the process. None when it cannot be made
    // (logged once).
    static std::optional<QString> userTemporaryFolder();

private:
    // The worker's loop: creates the file and starts its encoder unless `stop` comes first, then
    // encodes the queue a batch at a time until it is told to end.
    void encodeQueued(std::stop_token stop);
    // Ends the worker, which first encodes what is queued unless `dropQueued`; a worker still
    // waiting for its encoder to start ends at once. Not on the worker.
    void endWorker(bool dropQueued);
    // On the worker, or once it has ended.
    bool openFile(std::stop_token stop);
    bool writePiece(QByteArrayView pcm);
    // The caller holds `lock` and is the worker, or the worker has ended.
    void fail();
    // Drops the writer, the held audio and the queue; gives the file's path, if one was named.
    std::optional<QString> releaseFile();
    // With `lock` held.
    void dropQueue();

    mutable std::mutex lock;
    std::condition_variable queueChanged;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    bool workerEnding = false;
    bool encoderStarted = false;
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

// Makes a new archive in the user's temporary folder for each recording.
RecordingArchiveFactory makeRecordingArchiveFactory();

} // namespace Quillo
