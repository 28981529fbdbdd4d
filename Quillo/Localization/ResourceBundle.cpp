#include "Localization/ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

struct Location
{
    QMutex lock;
    QString chosen; // a test's folder
    QString installed; // found once, on the first use with an application object
};

Location &location()
{
    static Location instance;
    return instance;
}

QString installedDirectory()
{
    // Executables live in <prefix>/bin, in the build tree as after installation.
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + u"/../"_s + QLatin1String(QUILLO_RESOURCE_SUBDIR));
}

} // namespace

QString ResourceBundle::directory()
{
    Location &state = location();
    const QMutexLocker locker(&state.lock);
    if (!state.chosen.isEmpty())
        return state.chosen;
    if (state.installed.isEmpty() && QCoreApplication::instance() != nullptr)
        state.installed = installedDirectory();
    return state.installed;
}

void ResourceBundle::setDirectory(const QString &directory)
{
    Location &state = location();
    const QMutexLocker locker(&state.lock);
    state.chosen = directory;
}

} // namespace Quillo
