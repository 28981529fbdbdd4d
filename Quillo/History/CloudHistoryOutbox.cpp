#include "History/CloudHistoryOutbox.h"

#include "History/CloudHistoryCoding.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
constexpr int maximumComponentLength = 64;

CloudHistoryOutbox::Error systemError(int error)
{
    return CloudHistoryOutbox::Error::described(qt_error_string(error));
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Creates every missing folder of `path`, each 0700; an existing one is left as it is.
std::optional<CloudHistoryOutbox::Error> makeFolders(const QString &path)
{
    QString partial;
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        partial += u'/' + component;
        if (::mkdir(nativePath(partial).constData(), folderMode) != 0 && errno != EEXIST)
            return systemError(errno);
    }
    return std::nullopt;
}

// Copies a file that cannot be renamed across file systems: the copy is on disk (fsync) before
// the source goes, and a failed copy leaves only the source.
std::optional<CloudHistoryOutbox::Error> copyAcross(const QString &from, const QString &to)
{
    const int source = ::open(nativePath(from).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return systemError(errno);
    const int target
        = ::open(nativePath(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return systemError(error);
    }
    std::array<char, 65536> buffer {};
    int error = 0;
    while (error == 0) {
        const ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        for (ssize_t written = 0; written < count && error == 0;) {
            const ssize_t step = ::write(target, buffer.data() + written, size_t(count - written));
            if (step < 0 && errno != EINTR)
                error = errno;
            else if (step > 0)
                written += step;
        }
    }
    if (error == 0 && ::fsync(target) != 0)
        error = errno;
    ::close(source);
    if (::close(target) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(nativePath(to).constData());
        return systemError(error);
    }
    ::unlink(nativePath(from).constData());
    return std::nullopt;
}

std::optional<CloudHistoryOutbox::Error> moveFile(const QString &from, const QString &to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return std::nullopt;
    if (errno != EXDEV)
        return systemError(errno);
    return copyAcross(from, to);
}

std::optional<CloudHistoryOutbox::Error> writeMetadata(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return CloudHistoryOutbox::Error::described(file.errorString());
    // The temporary file takes its final permissions before it replaces the old one.
    if (::fchmod(file.handle(), fileMode) != 0)
        return systemError(errno);
    if (!file.commit())
        return CloudHistoryOutbox::Error::described(file.errorString());
    return std::nullopt;
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

} // namespace

CloudHistoryOutbox::CloudHistoryOutbox(std::optional<QString> rootPath)
    : root(rootPath.value_or(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/Quillo/CloudHistory"_s))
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
    QString path = root + u'/' + environment + u'/' + userID;
    if (const auto error = makeFolders(path))
        return *error;
    if (::chmod(nativePath(path).constData(), folderMode) != 0)
        return systemError(errno);
    return path;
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

    PendingHistoryUpload upload {payload, std::nullopt};
    if (recordingPath) {
        if (QFile::exists(audioPath) && !QFile::remove(audioPath))
            return systemError(EACCES);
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

} // namespace Quillo
