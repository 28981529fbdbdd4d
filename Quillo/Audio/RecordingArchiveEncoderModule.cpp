/*
 * Looks up the encoder module's entry point and wraps what it opens in an owning pointer.
 */
#include "Audio/RecordingArchiveEncoderModule.h"

using namespace Qt::StringLiterals;

namespace Quillo {

RecordingArchiveEncoderModule::RecordingArchiveEncoderModule(QStringList candidatePaths)
    : module(std::move(candidatePaths), openRecordingArchiveEncoderSymbol,
        u"recording_archive_encoder_missing"_s)
{ }

RecordingArchiveEncoderModule &RecordingArchiveEncoderModule::installed()
{
    // Built on the first call, once even if several threads arrive together.
    static RecordingArchiveEncoderModule module(
        LoadableModule::installedPaths(QStringLiteral(QUILLO_ENCODER_MODULE_NAME)));
    return module;
}

std::unique_ptr<RecordingArchiveEncoding> RecordingArchiveEncoderModule::open(int fileDescriptor)
{
    // The cast is unchecked: the module's exported function must have exactly this signature.
    const auto openEncoder = reinterpret_cast<OpenRecordingArchiveEncoder>(module.entryPoint());
    if (!openEncoder)
        return nullptr;
    return std::unique_ptr<RecordingArchiveEncoding>(openEncoder(fileDescriptor));
}

} // namespace Quillo
