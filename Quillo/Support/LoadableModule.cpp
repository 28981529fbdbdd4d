/*
 * Loads a shared library with dlopen on first use and hands out addresses from it. Both lookups
 * pass through one once_flag, so threads that ask at the same time wait for a single load() and
 * then read its results without a lock. A failed load uses up the flag too: later calls return
 * null without trying the paths again.
 */
#include "Support/LoadableModule.h"

#include "Support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace Quillo {

LoadableModule::LoadableModule(
    QStringList candidatePaths, const char *entryPoint, QString missingEvent)
    : candidatePaths(std::move(candidatePaths))
    , entryPointName(entryPoint)
    , missingEvent(std::move(missingEvent))
{ }

QStringList LoadableModule::installedPaths(const QString &fileName)
{
    const QDir programFolder = QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).dir();
    return {
        programFolder.filePath(fileName),
        QDir::cleanPath(programFolder.filePath(
            QStringLiteral(QUILLO_INSTALLED_MODULE_FOLDER) + u'/' + fileName)),
    };
}

void *LoadableModule::entryPoint()
{
    std::call_once(loaded, [this] { load(); });
    return entry;
}

void *LoadableModule::symbol(const char *name)
{
    std::call_once(loaded, [this] { load(); });
    return handle ? ::dlsym(handle, name) : nullptr;
}

void LoadableModule::load()
{
    QStringList failures;
    for (const QString &path : candidatePaths) {
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // dlerror() describes the latest failure only, so its text is taken before the next
            // path is tried.
            failures.append(QString::fromLocal8Bit(::dlerror()));
            continue;
        }
        entry = ::dlsym(module, entryPointName);
        if (entry) {
            // Set only together with a found entry point, so symbol() never searches a module that
            // was passed over.
            handle = module;
            return;
        }
        failures.append(path + u": no entry point "_s + QLatin1StringView(entryPointName));
    }
    Log::error(LogCategory::performance,
        LogLine(missingEvent)
            .field(u"looked_in", candidatePaths.join(u':'))
            .field(u"error", failures.join(u"; "_s)));
}

} // namespace Quillo
