#include "Vocabulary/PersonalVocabularyCache.h"

#include "Support/Iso8601.h"
#include "Support/Json.h"
#include "Vocabulary/PersonalVocabularyRules.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr QFileDevice::Permissions privateFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(QChar(0));
}

// Creates the folder (and missing ones above it, with the default permissions) and makes it
// private, also when it existed with wider permissions.
bool ensurePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, privateFolder);
}

} // namespace

QString PersonalVocabularyCache::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/Quillo/PersonalVocabulary"_s;
}

PersonalVocabularyCache::PersonalVocabularyCache(QString root) : root(std::move(root)) { }

std::optional<QString> PersonalVocabularyCache::filePath(
    const QString &environment, const QString &userID) const
{
    if (!isPlainName(environment) || !isPlainName(userID))
        return std::nullopt;
    return root + u'/' + environment + u'/' + userID + u".json"_s;
}

std::optional<PersonalVocabularySnapshot> PersonalVocabularyCache::load(
    const QString &environment, const QString &userID) const
{
    const auto path = filePath(environment, userID);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto envelope = Json::parseObject(file.readAll());
    if (!envelope)
        return std::nullopt;
    const auto cachedEnvironment = Json::requiredString(*envelope, "environment");
    const auto cachedUserID = Json::requiredString(*envelope, "userID");
    const auto cachedAt = Json::requiredString(*envelope, "cachedAt");
    const nlohmann::json *snapshotObject = Json::requiredObject(*envelope, "snapshot");
    if (!cachedEnvironment || !cachedUserID || !cachedAt || !snapshotObject
        || !Iso8601::parse(*cachedAt, Iso8601::FractionalSeconds::excluded))
        return std::nullopt;
    if (*cachedEnvironment != environment || *cachedUserID != userID)
        return std::nullopt;
    auto snapshot = PersonalVocabularyWire::readSnapshot(*snapshotObject);
    if (!snapshot || validateVocabularySnapshot(*snapshot))
        return std::nullopt;
    return snapshot;
}

bool PersonalVocabularyCache::save(const PersonalVocabularySnapshot &snapshot,
    const QString &environment, const QString &userID) const
{
    const auto path = filePath(environment, userID);
    if (!path || validateVocabularySnapshot(snapshot))
        return false;
    if (!ensurePrivateFolder(root) || !ensurePrivateFolder(root + u'/' + environment))
        return false;

    const nlohmann::ordered_json envelope {
        {"environment", environment.toStdString()},
        {"userID", userID.toStdString()},
        {"cachedAt",
            Iso8601::format(QDateTime::currentDateTimeUtc(), Iso8601::FractionalSeconds::excluded)
                .toStdString()},
        {"snapshot", PersonalVocabularyWire::snapshotObject(snapshot)},
    };
    const QByteArray data = Json::serialize(envelope);

    // Private before anything is written, so that no other user ever reads the terms.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFile))
        return false;
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

void PersonalVocabularyCache::remove(const QString &environment, const QString &userID) const
{
    if (const auto path = filePath(environment, userID))
        QFile::remove(*path);
}

} // namespace Quillo
