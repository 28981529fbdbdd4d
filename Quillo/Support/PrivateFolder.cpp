/*
 * Creates or opens folders one level at a time, each relative to the descriptor of its parent, so
 * that what is checked is also what is used. make() walks down from the user's folder through
 * open() and stops at the first name it refuses, which logRefused() reports once per path for the
 * life of the process.
 */
#include "Support/PrivateFolder.h"

#include "Support/Log.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillo::PrivateFolder {

namespace {

constexpr mode_t folderMode = 0700;

} // namespace

int open(int parent, const QByteArray &name, Exposed exposed)
{
    // A name that exists already is no failure here: the checks below decide whether it is
    // acceptable.
    if (::mkdirat(parent, name.constData(), folderMode) != 0 && errno != EEXIST)
        return -1;
    // O_NOFOLLOW refuses a link in the name's place; O_DIRECTORY anything else but a folder.
    const int folder
        = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat status
    { };
    const auto mode = [&status] { return status.st_mode & 07777; };
    // Ownership is tested before the mode is changed. For a folder of mode 0755, 0755 & 077 is
    // 055: Exposed::refuse rejects it, while Exposed::close sets it to 0700.
    if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid()
        || (exposed == Exposed::refuse && (mode() & 077) != 0)
        || (mode() != folderMode && ::fchmod(folder, folderMode) != 0)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

std::optional<QString> make(const QString &userFolder, QStringView ours)
{
    if (!QDir().mkpath(userFolder))
        return std::nullopt;
    // Opened without O_NOFOLLOW, so the user's own folder may be a link.
    int folder
        = ::open(QFile::encodeName(userFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    QString path = userFolder;
    for (const QStringView name : ours.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/';
        path += name;
        const int inner = open(folder, QFile::encodeName(name.toString()));
        ::close(folder);
        // The parent's descriptor is closed by now on either outcome, so returning here leaves
        // none open.
        if (inner < 0) {
            logRefused(path);
            return std::nullopt;
        }
        folder = inner;
    }
    ::close(folder);
    return path;
}

void logRefused(const QString &path)
{
    static std::mutex guard;
    static QSet<QString> logged;
    {
        const std::lock_guard lock(guard);
        if (logged.contains(path))
            return;
        logged.insert(path);
    }
    Log::error(LogCategory::performance, LogLine(u"private_folder_refused").field(u"path", path));
}

} // namespace Quillo::PrivateFolder
