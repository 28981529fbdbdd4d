#include "Audio/RecordingArchiveEncoderModule.h"

#include "Support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace Quillo {

RecordingArchiveEncoderModule::RecordingArchiveEncoderModule(QStringList candidatePaths)
    : candidatePaths(std::move(candidatePaths))
{ }

RecordingArchiveEncoderModule &RecordingArchiveEncoderModule::installed()
{
    static RecordingArchiveEncoderModule module([] {
        const QDir programFolder = QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).dir();
        const QString name = QStringLiteral(QUILLO_ENCODER_MODULE_NAME);
        return QStringList {
            programFolder.filePath(name),
            QDir::cleanPath(programFolder.filePath(
                QStringLiteral(QUILLO_INSTALLED_MODULE_FOLDER) + u'/' + name)),
        };
    }());
    return module;
}

std::unique_ptr<RecordingArchiveEncoding> RecordingArchiveEncoderModule::open(int fileDescriptor)
{
    std::call_once(loaded, [this] { load(); });
    if (!openEncoder)
        return nullptr;
    return std::unique_ptr<RecordingArchiveEncoding>(openEncoder(fileDescriptor));
}

void RecordingArchiveEncoderModule::load()
{
    QStringList failures;
    for (const QString &path : candidatePaths) {
        // Never unloaded: encoders it made may still be in use anywhere.
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            failures.append(QString::fromLocal8Bit(::dlerror()));
            continue;
        }
        openEncoder = reinterpret_cast<OpenRecordingArchiveEncoder>(
            ::dlsym(module, openRecordingArchiveEncoderSymbol));
        if (openEncoder)
            return;
        failures.append(
            path + u": no entry point "_s + QLatin1StringView(openRecordingArchiveEncoderSymbol));
    }
    Log::error(LogCategory::performance,
        LogLine(u"recording_archive_encoder_missing")
            .field(u"looked_in", candidatePaths.join(u':'))
            .field(u"error", failures.join(u"; "_s)));
}

} // namespace Quillo
