#pragma once

#include "Audio/RecordingArchiveResult.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

// Keeps the audio of one recording for the history as an AAC file. It starts pending: the audio
// is held in memory until the session decides whether the history keeps it. Every operation may
// be called from any thread; the archive guards itself with its own lock, and `append` never
// waits for anything but that lock.
class RecordingArchiving
{
public:
    virtual ~RecordingArchiving() = default;

    // One PCM chunk. Pending: held, up to 640000 bytes in all (more fails the archive). Enabled:
    // queued for the file. Otherwise ignored.
    virtual void append(const QByteArray &pcm) = 0;
    // Decides a pending archive: true creates the recording file and writes the held audio into
    // it; false drops the held audio. Ignored once decided.
    virtual void setEnabled(bool enabled) = 0;
    // What `finish` hands out once the file is complete: none when there is no recording to keep.
    using FinishedHandler = std::function<void(std::optional<RecordingArchiveResult>)>;

    // Ends the recording without waiting: the audio given so far is encoded and the file of an
    // enabled archive completed in the background, then `finished` runs on the main thread with
    // it; with none in every other state or when the file cannot be completed. `finished` runs
    // once, never inside `finish`, and not at all once the archive is destroyed (which deletes a
    // file not yet handed out). A `disable` before the file is complete drops it: `finished` then
    // runs with none.
    virtual void finish(qint64 durationMS, FinishedHandler finished) = 0;
    // At quit, after `finish`, on the calling thread: the completed file, waiting for it until
    // `deadline` at most; past it the encoding is ended, its file deleted, and none given. The
    // handler given to `finish` never runs afterwards.
    virtual std::optional<RecordingArchiveResult> settle(
        std::chrono::steady_clock::time_point deadline)
        = 0;
    // Drops the held audio and the file handle and deletes the file; the archive becomes
    // disabled unless it was already finished (a finished file belongs to the history).
    virtual void disable() = 0;
};

// Makes the new, pending archive of each recording.
using RecordingArchiveFactory = std::function<std::shared_ptr<RecordingArchiving>()>;

} // namespace Quillo
