#include "Platform/Linux/JsonPreferenceFile.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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

} // namespace

QString JsonPreferenceFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Quillo/preferences.json"_s;
}

JsonPreferenceFile::JsonPreferenceFile(QString path) : path(std::move(path))
{
    removeStaleTemporaries(this->path);
    QFile file(this->path);
    if (!file.exists())
        return;
    std::optional<nlohmann::json> parsed;
    if (file.open(QIODevice::ReadOnly))
        parsed = Json::parseObject(file.readAll(), maximumDepth);
    if (parsed)
        document = std::move(*parsed);
    else
        unreadableFileInPlace = true;
}

std::optional<PreferenceValue> JsonPreferenceFile::object(QStringView key) const
{
    const QMutexLocker lock(&mutex);
    const auto member = document.find(jsonKey(key));
    if (member == document.end())
        return std::nullopt;
    return decoded(*member);
}

bool JsonPreferenceFile::set(QStringView key, PreferenceValue value)
{
    const auto entry = encoded(value);
    if (!entry)
        return false;
    const QMutexLocker lock(&mutex);
    nlohmann::json changed = document;
    changed[jsonKey(key)] = *entry;
    if (!write(changed))
        return false;
    document = std::move(changed);
    return true;
}

bool JsonPreferenceFile::remove(QStringView key)
{
    const QMutexLocker lock(&mutex);
    if (!document.contains(jsonKey(key)))
        return true;
    nlohmann::json changed = document;
    changed.erase(jsonKey(key));
    if (!write(changed))
        return false;
    document = std::move(changed);
    return true;
}

bool JsonPreferenceFile::write(const nlohmann::json &changed)
{
    // Only our own folder is made private; the folders above it are the user's.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
            return false;
        if (!QDir().mkdir(folder, privateFolder) && !QFileInfo(folder).isDir())
            return false;
    }
    if (unreadableFileInPlace && !setAsideUnreadableFile())
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFile))
        return false;
    const std::string contents = text(changed);
    if (file.write(contents.data(), qint64(contents.size())) != qint64(contents.size()))
        return false;
    return file.commit();
}

bool JsonPreferenceFile::setAsideUnreadableFile()
{
    // The file may have gone meanwhile; then there is nothing left to keep.
    if (QFileInfo::exists(path) && !QFile::rename(path, asideName(path)))
        return false;
    unreadableFileInPlace = false;
    return true;
}

} // namespace Quillo
