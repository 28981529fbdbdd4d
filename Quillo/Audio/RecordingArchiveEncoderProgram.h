#pragma once

#include "Audio/RecordingArchiveEncoding.h"
#include "Support/HelperProgram.h"

#include <QStringList>

#include <chrono>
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
    // How long the program may go without answering or taking the PCM it is sent: past it, the
    // program counts as hung (stopped, or waiting on something that never comes), is ended, and
    // its recording fails. Starting the program and loading its libraries fall within it.
    static constexpr std::chrono::milliseconds defaultResponseLimit {std::chrono::seconds(20)};

    // Tries the paths in order; the first that starts is the program.
    explicit RecordingArchiveEncoderProgram(
        QStringList candidatePaths, std::chrono::milliseconds responseLimit = defaultResponseLimit);

    // The installed program: next to the executable (the build tree), else in the installation's
    // library folder "lib/quillo".
    static const RecordingArchiveEncoderProgram &installed();

    // Any thread. Starts the program on `fileDescriptor` (the file, opened for reading and
    // writing, stays the caller's) and waits until its encoder is set up. None when the program is
    // missing (an error line says where it was looked for and why it failed), when it cannot set
    // up the encoder, when it does not answer within the response limit, or when `stop` is
    // requested first: the program is then ended at once. Every later wait of the encoding on the
    // program (its `write` and `finish`) has the same limit and ends, failed, once `stop` is
    // requested.
    std::unique_ptr<RecordingArchiveEncoding> open(int fileDescriptor, std::stop_token stop) const;

private:
    const HelperProgram program;
    const std::chrono::milliseconds responseLimit;
};

} // namespace Quillo
