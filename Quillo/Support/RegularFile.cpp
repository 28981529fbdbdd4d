/*
 * Opens a path once and takes type, size and modification time from the resulting descriptor,
 * which read() then uses as well. The object owns that descriptor: moving hands it over, and the
 * destructor closes it unless it was moved away.
 */
#include "Support/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Quillo {

Result<RegularFile, RegularFile::Problem> RegularFile::open(const QString &path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int descriptor
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A link whose target does not exist also gives ENOENT and counts as missing.
    if (descriptor < 0)
        return errno == ENOENT ? Problem::missing : Problem::unreadable;
    struct stat status
    { };
    const bool measured = ::fstat(descriptor, &status) == 0;
    if (!measured || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return measured ? Problem::notARegularFile : Problem::unreadable;
    }
    const auto modified = std::chrono::seconds(status.st_mtim.tv_sec)
        + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    return RegularFile(descriptor, qint64(status.st_size), modified);
}

RegularFile::RegularFile(int descriptor, qint64 byteCount, std::chrono::nanoseconds modified)
    : descriptor(descriptor), byteCount(byteCount), modified(modified)
{ }

// The source is left with -1, so just one of the two objects closes the descriptor.
RegularFile::RegularFile(RegularFile &&other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
    , byteCount(other.byteCount)
    , modified(other.modified)
{ }

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::optional<QByteArray> RegularFile::read(qint64 maximumBytes)
{
    QFile reader;
    // DontCloseHandle keeps the descriptor open when the reader is destroyed, as it still belongs
    // to this object.
    if (!reader.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QByteArray bytes = reader.read(maximumBytes);
    // An empty file also yields an empty array, so the error state is what tells a failed read
    // apart.
    if (reader.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace Quillo
