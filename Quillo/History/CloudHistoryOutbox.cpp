#include "History/CloudHistoryOutbox.h"

#include "History/CloudHistoryCoding.h"
#include "Support/Json.h"
#include "Support/PrivateFolder.h"
#include "Support/Unicode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr mode_t fileMode = 0600;
constexpr int maximumComponentLength = 64;
// A file a write has not finished yet carries this suffix until it takes its name.
const QString partialSuffix = u".partial"_s;

CloudHistoryOutbox::Error systemError(int error)
{
    return CloudHistoryOutbox::Error::described(qt_error_string(error));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes `count` bytes from `bytes`; 0, or the error.
int writeAll(int target, const char *bytes, ssize_t count)
{
    for (ssize_t written = 0; written < count;) {
        const ssize_t step = ::write(target, bytes + written, size_t(count - written));
        if (step < 0 && errno != EINTR)
            return errno;
        if (step > 0)
            written += step;
    }
    return 0;
}

// Copies what is left to read of `source` into `target`; 0, or the error.
int copyContents(int source, int target)
{
    std::array<char, 65536> buffer {};
    for (;;) {
        const ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = writeAll(target, buffer.data(), count))
            return error;
    }
}

// Makes the file `path` (0600) from what `fill` writes into it (0, or the error). The bytes go to
// "<path>.partial" and are on disk (fsync) before that file takes the name `path`, replacing any
// file there, and the folder records the new name before this returns: a kill leaves either the
// whole file under its name or a temporary file that the listing removes.
std::optional<CloudHistoryOutbox::Error> writeFile(
    const QString &path, const std::function<int(int)> &fill)
{
    const QByteArray partial = nativePath(path + partialSuffix);
    const int target = ::open(
        partial.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (target < 0)
        return systemError(errno);
    int error = fill(target);
    if (error == 0 && ::fsync(target) != 0)
        error = errno;
    if (::close(target) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(partial.constData(), nativePath(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(partial.constData());
        return systemError(error);
    }
    const int folder = ::open(
        nativePath(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

// Moves a recording into the outbox, copying it through writeFile when it lies on another file
// system; the source goes only once the copy has its name.
std::optional<CloudHistoryOutbox::Error> moveFile(const QString &from, const QString &to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return std::nullopt;
    if (errno != EXDEV)
        return systemError(errno);
    const int source = ::open(nativePath(from).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return systemError(errno);
    const auto error = writeFile(to, [source](int target) { return copyContents(source, target); });
    ::close(source);
    if (error)
        return error;
    ::unlink(nativePath(from).constData());
    return std::nullopt;
}

std::optional<CloudHistoryOutbox::Error> writeMetadata(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, [&bytes](int target) {
        return writeAll(target, bytes.constData(), ssize_t(bytes.size()));
    });
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

} // namespace

CloudHistoryOutbox::CloudHistoryOutbox(std::optional<QString> rootPath, Clock &clock)
    : userFolder(rootPath ? QFileInfo(*rootPath).path()
                          : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
    , ownFolders(rootPath ? QFileInfo(*rootPath).fileName() : u"Quillo/CloudHistory"_s)
    , root(userFolder + u'/' + ownFolders)
    , clock(clock)
{ }

bool CloudHistoryOutbox::isValidPathComponent(const QString &component)
{
    if (component.isEmpty() || component == u"."_s || component == u".."_s)
        return false;
    if (Unicode::graphemeCount(component) > maximumComponentLength)
        return false;
    const std::u32string scalars = Unicode::scalars(component);
    return std::all_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return Unicode::isAlphanumeric(scalar) || scalar == U'.' || scalar == U'_'
            || scalar == U'-';
    });
}

QString CloudHistoryOutbox::stem(const QUuid &recordID)
{
    return recordID.toString(QUuid::WithoutBraces);
}

std::optional<QString> CloudHistoryOutbox::audioFilename(const PendingHistoryUpload &upload)
{
    const QString expected = stem(upload.payload.clientRecordID) + u".m4a"_s;
    if (upload.audioFilename != expected)
        return std::nullopt;
    return expected;
}

Result<QString, CloudHistoryOutbox::Error> CloudHistoryOutbox::directoryPath(
    const QString &environment, const QString &userID) const
{
    if (!isValidPathComponent(environment) || !isValidPathComponent(userID))
        return systemError(EINVAL);
    const auto path
        = PrivateFolder::make(userFolder, ownFolders + u'/' + environment + u'/' + userID);
    if (!path)
        return systemError(EACCES);
    return *path;
}

Result<PendingHistoryUpload, CloudHistoryOutbox::Error> CloudHistoryOutbox::enqueue(
    const CloudHistoryUpload &payload, const std::optional<QString> &recordingPath,
    const QString &environment, const QString &userID) const
{
    const auto folder = directoryPath(environment, userID);
    if (!folder)
        return folder.error();
    const QString base = folder.value() + u'/' + stem(payload.clientRecordID);
    const QString jsonPath = base + u".json"_s;
    const QString audioPath = base + u".m4a"_s;
    // Neither file of a failed enqueue stays: an older upload of the same id is replaced
    // anyway, and a half-made one must not be sent.
    const auto fail = [&](const Error &error) -> Result<PendingHistoryUpload, Error> {
        removeFile(audioPath);
        removeFile(jsonPath);
        return error;
    };

    // The recording takes its name before the entry that names it is written: a kill in between
    // leaves a recording that no entry names, which the next listing removes.
    PendingHistoryUpload upload {payload, std::nullopt};
    if (recordingPath) {
        if (const auto error = moveFile(*recordingPath, audioPath))
            return fail(*error);
        if (::chmod(nativePath(audioPath).constData(), fileMode) != 0)
            return fail(systemError(errno));
        upload.audioFilename = stem(payload.clientRecordID) + u".m4a"_s;
    }
    if (const auto error
        = writeMetadata(jsonPath, Json::serialize(CloudHistoryCoding::encode(upload))))
        return fail(*error);
    return upload;
}

QList<PendingHistoryUpload> CloudHistoryOutbox::pendingUploads(
    const QString &environment, const QString &userID) const
{
    const auto folder = directoryPath(environment, userID);
    if (!folder)
        return {};
    const QDir directory(folder.value());
    removeLeftovers(directory);
    const QStringList names
        = directory.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QList<PendingHistoryUpload> uploads;
    for (const QString &name : names) {
        if (!name.endsWith(u".json"_s))
            continue;
        QFile file(directory.filePath(name));
        // A file that cannot be read now may be readable later: it stays.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        auto upload = CloudHistoryCoding::decodePendingUpload(bytes);
        if (!upload) {
            removeFile(directory.filePath(name.chopped(5) + u".m4a"_s));
            removeFile(file.fileName());
            continue;
        }
        uploads.append(std::move(*upload));
    }
    return uploads;
}

void CloudHistoryOutbox::removeLeftovers(const QDir &directory) const
{
    // Writes run on this thread, the outbox's only one, so none runs now: all that is older
    // than this listing was left by a write that was cut off.
    const QDateTime listedAt = clock.now();
    const QFileInfoList files = directory.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        const bool isOrphan
            = name.endsWith(u".m4a"_s) && !directory.exists(name.chopped(4) + u".json"_s);
        if ((isOrphan || name.endsWith(partialSuffix)) && file.lastModified() < listedAt)
            removeFile(file.absoluteFilePath());
    }
}

bool CloudHistoryOutbox::removeUpload(
    const PendingHistoryUpload &upload, const QString &environment, const QString &userID) const
{
    const auto folder = directoryPath(environment, userID);
    if (!folder)
        return false;
    const QString metadata
        = folder.value() + u'/' + stem(upload.payload.clientRecordID) + u".json"_s;
    removeFile(metadata);
    if (const auto audio = audioFilename(upload))
        removeFile(folder.value() + u'/' + *audio);
    return !QFile::exists(metadata);
}

void CloudHistoryOutbox::removeUploadForRecord(
    const QUuid &recordID, const QString &environment, const QString &userID) const
{
    const QList<PendingHistoryUpload> uploads = pendingUploads(environment, userID);
    const auto match
        = std::find_if(uploads.begin(), uploads.end(), [&](const PendingHistoryUpload &upload) {
              return upload.payload.clientRecordID == recordID;
          });
    if (match != uploads.end())
        removeUpload(*match, environment, userID);
}

void CloudHistoryOutbox::removeAll(const QString &environment, const QString &userID) const
{
    const auto folder = directoryPath(environment, userID);
    if (folder)
        QDir(folder.value()).removeRecursively();
}

QueuedRecording CloudHistoryOutbox::recording(
    const PendingHistoryUpload &upload, const QString &environment, const QString &userID) const
{
    const auto name = audioFilename(upload);
    if (!name)
        return {};
    const auto folder = directoryPath(environment, userID);
    if (!folder)
        return {};
    QFile file(folder.value() + u'/' + *name);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.audio = std::nullopt, .unreadable = true};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {.audio = std::nullopt, .unreadable = true};
    return {.audio = std::move(bytes)};
}

} // namespace Quillo
