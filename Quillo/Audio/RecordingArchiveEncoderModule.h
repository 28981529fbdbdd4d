#pragma once

#include "Audio/RecordingArchiveEncoding.h"
#include "Support/LoadableModule.h"

#include <QStringList>

#include <memory>

namespace Quillo {

// The recording archive's encoder module, a library the program does not link: its encoder
// libraries (FFmpeg's codecs and muxers, some eighty libraries with theirs) are mapped the first
// time a recording is archived, never while the program waits. Loaded once and kept loaded.
class RecordingArchiveEncoderModule
{
public:
    // Tries the paths in order; the first that loads is the module.
    explicit RecordingArchiveEncoderModule(QStringList candidatePaths);

    // The installed module: next to the executable (the build tree), else in the installation's
    // library folder "lib/quillo".
    static RecordingArchiveEncoderModule &installed();

    // Any thread. Loads the module on first use. None when the module is missing or unusable (the
    // first time, an error line says where it was looked for and why it failed) or when the
    // encoder cannot be set up on this file.
    std::unique_ptr<RecordingArchiveEncoding> open(int fileDescriptor);
    // Any thread. Loads the module now, unless it is loaded already.
    void load() { (void)module.entryPoint(); }

private:
    LoadableModule module;
};

} // namespace Quillo
