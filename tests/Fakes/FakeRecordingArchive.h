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
    std::optional<RecordingArchiveResult> finish(qint64 durationMS) override;
    void disable() override;

    State state() const;
    QByteArray heldAudio() const;
    // What went into the file while enabled.
    QByteArray writtenAudio() const;
    bool wasFileDeleted() const;

    // True: the file cannot be completed, so finish fails the archive and gives none.
    bool failsOnFinish = false;

private:
    mutable std::mutex lock;
    State current = State::pending;
    QByteArray held;
    QByteArray written;
    bool fileDeleted = false;
};

// Makes archives and keeps them, so a test can reach each recording's archive.
class FakeRecordingArchiveFactory
{
public:
    RecordingArchiveFactory factory();

    std::vector<std::shared_ptr<FakeRecordingArchive>> made;
};

} // namespace Quillo
