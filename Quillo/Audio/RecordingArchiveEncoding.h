#pragma once

#include <QByteArrayView>

namespace Quillo {

// Encodes 16 kHz mono signed 16-bit PCM into the recording archive's file. The encoder itself runs
// in a program of its own (RecordingArchiveEncoderProgram), so that the program that records never
// maps the encoder's libraries.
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

} // namespace Quillo
