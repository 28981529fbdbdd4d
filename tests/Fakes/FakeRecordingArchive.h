#pragma once

#include "Audio/RecordingArchiving.h"

#include <mutex>
#include <vector>

namespace Quillo {

// A recording archive in memory with the real one's states and its 640000-byte limit while
// pending; the "file" is a byte buffer. Safe to append from another thread.
class FakeRecordingArchive final : public RecordingArchiving
{
public:
    enum class State { pending, enabled, disabled, failed, finished };

    void append(const QByteArray &pcm) override;
    void setEnabled(bool enabled) override;
    // Completes the "file" at once; the result reaches `finished` from the event loop, or once
    // `completeFinish` is called while `holdsFinish`.
    void finish(qint64 durationMS, FinishedHandler finished) override;
    // A held finish counts as one whose encoder never gets done: it is dropped, the file deleted.
    std::optional<RecordingArchiveResult> settle(
        std::chrono::steady_clock::time_point deadline) override;
    void disable() override;

    State state() const;
    QByteArray heldAudio() const;
    // What went into the file while enabled.
    QByteArray writtenAudio() const;
    bool wasFileDeleted() const;

    // Hands the held finish its result, as the real archive does once its encoder has completed
    // the file.
    void completeFinish();
    bool isFinishHeld() const;

    // True: the file cannot be completed, so finish fails the archive and gives none.
    bool failsOnFinish = false;
    // True: a finish waits for `completeFinish`, like one whose encoder program has not started.
    bool holdsFinish = false;

private:
    static void handOut(FinishedHandler finished, std::optional<RecordingArchiveResult> result);

    mutable std::mutex lock;
    State current = State::pending;
    QByteArray held;
    QByteArray written;
    bool fileDeleted = false;
    FinishedHandler heldFinish;
    std::optional<RecordingArchiveResult> heldResult;
};

// Finishes `archive` and runs the event loop until it hands out its file; none when it gives none
// (a test failure when it gives nothing within the hang limit).
std::optional<RecordingArchiveResult> finishAndWait(RecordingArchiving &archive, qint64 durationMS);

// Makes archives and keeps them, so a test can reach each recording's archive.
class FakeRecordingArchiveFactory
{
public:
    RecordingArchiveFactory factory();

    std::vector<std::shared_ptr<FakeRecordingArchive>> made;
};

} // namespace Quillo
