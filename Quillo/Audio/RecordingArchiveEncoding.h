#pragma once

#include <QByteArrayView>

namespace Quillo {

// Encodes 16 kHz mono signed 16-bit PCM into the recording archive's file. The implementation
// lives in a module of its own (RecordingArchiveEncoderModule), so that a program that records
// nothing never maps the encoder's libraries.
class RecordingArchiveEncoding
{
public:
    // Without `finish`, the file is left incomplete.
    virtual ~RecordingArchiveEncoding() = default;

    // Whole little-endian samples (an even number of bytes). False when encoding or writing fails.
    virtual bool write(QByteArrayView pcm) = 0;
    // Encodes the rest, drains the encoder and writes the container's index. Called once; false
    // when the file could not be completed.
    virtual bool finish() = 0;
};

// The module's one entry point, looked up by this name: an encoder writing to `fileDescriptor`
// (opened by the caller for reading and writing, and still the caller's), with the container's
// header written; null when it cannot be set up. The caller owns what it returns.
using OpenRecordingArchiveEncoder = RecordingArchiveEncoding *(*)(int fileDescriptor);
inline constexpr char openRecordingArchiveEncoderSymbol[] = "quillo_open_recording_archive_encoder";

} // namespace Quillo
