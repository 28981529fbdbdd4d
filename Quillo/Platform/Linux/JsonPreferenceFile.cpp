#include "Platform/Linux/JsonPreferenceFile.h"

#include "Support/AtomicFile.h"
#include "Support/Json.h"
#include "Support/Log.h"
#include "Support/PrivateFolder.h"
#include "Support/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

#include <cmath>
#include <string>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;

// Far more than any preferences file of ours; a larger one is read no more than a corrupt one.
constexpr qint64 maximumFileBytes = 1024 * 1024;

// Our members nest two levels ({"key": {"bool": true}}); a member of another version may nest a
// little deeper. Anything beyond is no preferences file of ours.
constexpr int maximumDepth = 16;

std::string jsonKey(QStringView key)
{
    return key.toString().toStdString();
}

std::optional<nlohmann::json> encoded(const PreferenceValue &value)
{
    if (const auto *flag = std::get_if<bool>(&value))
        return nlohmann::json {{"bool", *flag}};
    if (const auto *integer = std::get_if<qint64>(&value))
        return nlohmann::json {{"integer", *integer}};
    if (const auto *real = std::get_if<double>(&value)) {
        // JSON has no spelling for NaN or the infinities.
        if (!std::isfinite(*real))
            return std::nullopt;
        return nlohmann::json {{"real", *real}};
    }
    if (const auto *text = std::get_if<QString>(&value))
        return nlohmann::json {{"string", text->toStdString()}};
    return nlohmann::json {{"data", std::get<QByteArray>(value).toBase64().toStdString()}};
}

std::optional<PreferenceValue> decoded(const nlohmann::json &entry)
{
    if (!entry.is_object() || entry.size() != 1)
        return std::nullopt;
    const auto member = entry.begin();
    const std::string &kind = member.key();
    const nlohmann::json &value = member.value();
    const auto as = [](const auto &read) -> std::optional<PreferenceValue> {
        if (read)
            return PreferenceValue(*read);
        return std::nullopt;
    };
    if (kind == "bool")
        return as(Json::asBool(value));
    if (kind == "integer") {
        const auto integer = Json::asInteger(value);
        return as(integer ? std::optional(qint64(*integer)) : std::nullopt);
    }
    if (kind == "real")
        return as(Json::asNumber(value));
    if (kind == "string")
        return as(Json::asString(value));
    if (kind == "data") {
        const auto text = Json::asString(value);
        if (!text)
            return std::nullopt;
        auto bytes = QByteArray::fromBase64Encoding(
            text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        return *bytes;
    }
    return std::nullopt;
}

// A free name beside the file: "preferences.json.corrupt", then ".corrupt.2", ".corrupt.3"...
QString asideName(const QString &path)
{
    const QString base = path + u".corrupt"_s;
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + u'.' + QString::number(n);
    return candidate;
}

// A write killed between linking its temporary file and renaming it over the preferences
// leaves the complete temporary beside them, named "<file>.XXXXXX" by QSaveFile.
void removeStaleTemporaries(const QString &path)
{
    const QFileInfo file(path);
    const QRegularExpression temporaryName(
        u"\\A"_s + QRegularExpression::escape(file.fileName()) + u"\\.[A-Za-z0-9]{6}\\z"_s);
    const QFileInfoList candidates = file.absoluteDir().entryInfoList(
        {file.fileName() + u".??????"_s}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &candidate : candidates) {
        if (temporaryName.match(candidate.fileName()).hasMatch()
            && candidate.ownerId() == ::geteuid())
            QFile::remove(candidate.absoluteFilePath());
    }
}

enum class FileProblem { none, missing, unreadable, notARegularFile, tooLarge };

struct FileContents
{
    FileProblem problem = FileProblem::none;
    QByteArray bytes;
};

// Why a file that is there gives no preferences, for the log; `none` when its bytes do not parse.
QStringView reason(FileProblem problem)
{
    switch (problem) {
    case FileProblem::none:
        return u"corrupt";
    case FileProblem::missing:
    case FileProblem::unreadable:
        return u"unreadable";
    case FileProblem::notARegularFile:
        return u"not_a_regular_file";
    case FileProblem::tooLarge:
        return u"too_large";
    }
    return u"unreadable";
}

// The file's bytes. Whatever is at the path, the call returns at once: a FIFO or a device is
// refused without waiting for a writer, and no more than the limit is ever read.
FileContents readContents(const QString &path)
{
    auto opened = RegularFile::open(path);
    if (!opened) {
        switch (opened.error()) {
        case RegularFile::Problem::missing:
            return {FileProblem::missing, {}};
        case RegularFile::Problem::notARegularFile:
            return {FileProblem::notARegularFile, {}};
        case RegularFile::Problem::unreadable:
            break;
        }
        return {FileProblem::unreadable, {}};
    }
    RegularFile &file = opened.value();
    if (file.size() > maximumFileBytes)
        return {FileProblem::tooLarge, {}};
    // The file may have grown since it was measured.
    std::optional<QByteArray> bytes = file.read(maximumFileBytes + 1);
    if (!bytes)
        return {FileProblem::unreadable, {}};
    if (bytes->size() > maximumFileBytes)
        return {FileProblem::tooLarge, {}};
    return {FileProblem::none, std::move(*bytes)};
}

// One member a line, each written compactly as it is: a rewrite keeps every member's size,
// however deep a member the program never reads.
std::string text(const nlohmann::json &document)
{
    const auto compact = [](const nlohmann::json &value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string result = "{";
    const char *separator = "\n  ";
    for (const auto &member : document.items()) {
        result += separator;
        result += compact(member.key()) + ": " + compact(member.value());
        separator = ",\n  ";
    }
    result += document.empty() ? "}\n" : "\n}\n";
    return result;
}

bool replacePrivately(const QString &path, QByteArrayView text)
{
    return AtomicFile::replace(path, text, privateFile);
}

} // namespace

// What the writer thread works on. `path`, `writeFile` and `unreadableFileInPlace` are the
// writer's alone once the first write is queued.
struct JsonPreferenceFile::Disk
{
    QString path;
    FileWriter writeFile;
    // The file exists but could not be read; it is moved aside before it is first replaced.
    bool unreadableFileInPlace = false;

    QMutex mutex;
    // The latest document not yet taken by the writer.
    std::shared_ptr<const nlohmann::json> pending;

    // Writes the latest document queued, if one is left: the write queued with a change finds
    // nothing when an earlier one has already taken its document.
    void writeLatest();
    bool write(const nlohmann::json &document);
    bool setAsideUnreadableFile();
};

void JsonPreferenceFile::Disk::writeLatest()
{
    std::shared_ptr<const nlohmann::json> latest;
    {
        const QMutexLocker lock(&mutex);
        latest = std::exchange(pending, nullptr);
    }
    // The document stays in memory and the next change writes it whole again.
    if (latest && !write(*latest))
        Log::error(LogCategory::performance, LogLine(u"preferences_file_not_written"));
}

bool JsonPreferenceFile::Disk::write(const nlohmann::json &document)
{
    // Only our own folder is made private; the folders above it are the user's.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!PrivateFolder::make(folder.path(), folder.fileName()))
        return false;
    if (unreadableFileInPlace && !setAsideUnreadableFile())
        return false;

    const std::string contents = text(document);
    return writeFile(path, QByteArrayView(contents));
}

bool JsonPreferenceFile::Disk::setAsideUnreadableFile()
{
    // The file may have gone meanwhile; then there is nothing left to keep.
    if (QFileInfo::exists(path) && !QFile::rename(path, asideName(path)))
        return false;
    unreadableFileInPlace = false;
    return true;
}

QString JsonPreferenceFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Quillo/preferences.json"_s;
}

JsonPreferenceFile::JsonPreferenceFile(QString path, FileWriter writeFile)
    : disk(std::make_shared<Disk>()), writer(std::make_unique<QThreadPool>())
{
    disk->path = std::move(path);
    disk->writeFile = writeFile ? std::move(writeFile) : FileWriter(replacePrivately);
    writer->setMaxThreadCount(1);
    // Preferences change now and then: the thread ends as soon as its writes are done, and a
    // waiting program keeps none.
    writer->setExpiryTimeout(0);

    removeStaleTemporaries(disk->path);
    const FileContents contents = readContents(disk->path);
    if (contents.problem == FileProblem::missing) {
        document = std::make_shared<const nlohmann::json>(nlohmann::json::object());
        return;
    }
    std::optional<nlohmann::json> parsed;
    if (contents.problem == FileProblem::none)
        parsed = Json::parseObject(contents.bytes, maximumDepth);
    if (parsed) {
        document = std::make_shared<const nlohmann::json>(std::move(*parsed));
        return;
    }
    // The defaults hold; the file is set aside before it is first replaced.
    document = std::make_shared<const nlohmann::json>(nlohmann::json::object());
    disk->unreadableFileInPlace = true;
    Log::error(LogCategory::performance,
        LogLine(u"preferences_file_unusable").field(u"reason", reason(contents.problem)));
}

JsonPreferenceFile::~JsonPreferenceFile()
{
    // The pool's own end would wait for its write however long the disk takes.
    if (!waitForWritten(quitLimit))
        (void)writer.release();
}

std::optional<PreferenceValue> JsonPreferenceFile::object(QStringView key) const
{
    const QMutexLocker lock(&mutex);
    const auto member = document->find(jsonKey(key));
    if (member == document->end())
        return std::nullopt;
    return decoded(*member);
}

bool JsonPreferenceFile::set(QStringView key, PreferenceValue value)
{
    const auto entry = encoded(value);
    if (!entry)
        return false;
    const QMutexLocker changing(&writing);
    nlohmann::json changed = *document;
    changed[jsonKey(key)] = *entry;
    store(std::move(changed));
    return true;
}

bool JsonPreferenceFile::remove(QStringView key)
{
    const QMutexLocker changing(&writing);
    if (!document->contains(jsonKey(key)))
        return true;
    nlohmann::json changed = *document;
    changed.erase(jsonKey(key));
    store(std::move(changed));
    return true;
}

bool JsonPreferenceFile::waitForWritten(std::chrono::milliseconds limit)
{
    return writer->waitForDone(int(limit.count()));
}

void JsonPreferenceFile::store(nlohmann::json changed)
{
    auto stored = std::make_shared<const nlohmann::json>(std::move(changed));
    {
        const QMutexLocker lock(&mutex);
        document = stored;
    }
    {
        const QMutexLocker lock(&disk->mutex);
        disk->pending = std::move(stored);
    }
    writer->start([disk = disk] { disk->writeLatest(); });
}

} // namespace Quillo
