#pragma once

#include "Audio/RecordingArchiving.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace Quillo {

class RecordingArchiveEncoderModule;
class RecordingArchiveEncoding;

// The recording of one dictation as an AAC file in "Quillo-RecordingArchive", a private folder in
// the per-user temporary folder. Held in memory until the session decides; once enabled, audio is
// encoded as it arrives, on the capture thread that appends it, so that `finish` only completes
// and hashes the file.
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

    // `temporaryFolder` holds the archive folder; empty for the user's own temporary folder
    // (`userTemporaryFolder`). It must exist. `encoders` makes the file's encoder; without it,
    // the installed module does.
    explicit RecordingArchive(
        QString temporaryFolder = {}, RecordingArchiveEncoderModule *encoders = nullptr);
    ~RecordingArchive() override;

    void append(const QByteArray &pcm) override;
    // Deciding true leaves creating the file and encoding the held audio to the capture thread's
    // next chunk (or to `finish`, when none comes): the main thread neither waits for the disk
    // nor encodes up to 20 s of audio here.
    void setEnabled(bool enabled) override;
    std::optional<RecordingArchiveResult> finish(qint64 durationMS) override;
    void disable() override;

    State state() const;

    // $XDG_RUNTIME_DIR; without it, a private folder with an unpredictable name in the system's
    // temporary folder, made on first use and kept for the process. None when it cannot be made
    // (logged once).
    static std::optional<QString> userTemporaryFolder();

private:
    // The caller holds `lock` for all of these.
    bool openFile();
    bool writePiece(QByteArrayView pcm);
    void fail();
    // Drops the writer and the held audio; gives the file's path, if one was named.
    std::optional<QString> releaseFile();

    mutable std::mutex lock;
    const QString temporaryFolder;
    RecordingArchiveEncoderModule &encoders;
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
