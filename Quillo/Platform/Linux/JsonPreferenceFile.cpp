#include "Platform/Linux/JsonPreferenceFile.h"

#include "Support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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

} // namespace

QString JsonPreferenceFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Quillo/preferences.json"_s;
}

JsonPreferenceFile::JsonPreferenceFile(QString path) : path(std::move(path))
{
    QFile file(this->path);
    if (!file.exists())
        return;
    std::optional<nlohmann::json> parsed;
    if (file.open(QIODevice::ReadOnly))
        parsed = Json::parseObject(file.readAll());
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
    const std::string text = changed.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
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
