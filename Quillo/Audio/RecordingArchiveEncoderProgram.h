#pragma once

#include "Audio/RecordingArchiveEncoding.h"
#include "Support/HelperProgram.h"

#include <QStringList>

#include <memory>
#include <stop_token>

namespace Quillo {

// The recording archive's encoder program (Audio/AacEncoder/), started for each recording the
// archive keeps: FFmpeg's codecs and muxers, some eighty libraries with theirs, are mapped in that
// process only, so the program that records never holds them nor waits for the dynamic loader
// while they load.
class RecordingArchiveEncoderProgram
{
public:
    // Tries the paths in order; the first that starts is the program.
    explicit RecordingArchiveEncoderProgram(QStringList candidatePaths);

    // The installed program: next to the executable (the build tree), else in the installation's
    // library folder "lib/quillo".
    static const RecordingArchiveEncoderProgram &installed();

    // Any thread. Starts the program on `fileDescriptor` (the file, opened for reading and
    // writing, stays the caller's) and waits until its encoder is set up. None when the program is
    // missing (an error line says where it was looked for and why it failed), when it cannot set
    // up the encoder, or when `stop` is requested first: the program is then ended at once.
    std::unique_ptr<RecordingArchiveEncoding> open(int fileDescriptor, std::stop_token stop) const;

private:
    const HelperProgram program;
};

} // namespace Quillo
