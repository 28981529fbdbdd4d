#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace Quillo {

// A library that the program does not link but loads the first time a feature needs it, so that
// what only that feature uses (FFmpeg's encoders, Qt Multimedia, SQLite) is never mapped while the
// program waits. Loaded once, by whichever thread asks first, and never unloaded: what it made may
// still be in use anywhere.
class LoadableModule
{
public:
    // Tries the paths in order; the first that loads and has `entryPoint` is the module. A failure
    // is logged once as `missingEvent`, with where the module was looked for and why it failed.
    LoadableModule(QStringList candidatePaths, const char *entryPoint, QString missingEvent);

    // Where the program's module `fileName` is: next to the executable (the build tree), else in
    // the installation's library folder "lib/quillo".
    static QStringList installedPaths(const QString &fileName);

    // Any thread. Loads the module on first use; the address of its entry point, null when the
    // module is missing or unusable.
    void *entryPoint();
    // Any thread. Loads the module on first use; the address of its symbol `name`, null when the
    // module is missing or unusable or has no such symbol.
    void *symbol(const char *name);

private:
    void load();

    const QStringList candidatePaths;
    const char *const entryPointName;
    const QString missingEvent;
    std::once_flag loaded;
    void *handle = nullptr;
    void *entry = nullptr;
};

} // namespace Quillo
