/*
 * Keeps vocabulary snapshots on disk as one JSON file per environment and user, inside an envelope
 * that names both. Saving and loading share the path builder and the validation, so an invalid
 * snapshot is neither written nor returned. Loading gives nothing on any failure, so a caller
 * can't tell a missing file from a damaged one.
 */
#include "Vocabulary/PersonalVocabularyCache.h"

#include "Support/AtomicFile.h"
#include "Support/Iso8601.h"
#include "Support/Json.h"
#include "Support/PrivateFolder.h"
#include "Vocabulary/PersonalVocabularyRules.h"
#include "Vocabulary/PersonalVocabularyWire.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Holds a name to a single path component: `a/b` or `..` would make the path point into another
// folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(QChar(0));
}

} // namespace

// The location is held in two parts because PrivateFolder takes them separately: a root of
// `/tmp/x/cache` splits into `/tmp/x` and `cache`, and is joined again for file paths.
PersonalVocabularyCache::PersonalVocabularyCache(std::optional<QString> root)
    : userFolder(root ? QFileInfo(*root).path()
                      : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
    , ownFolders(root ? QFileInfo(*root).fileName() : u"Quillo/PersonalVocabulary"_s)
    , root(userFolder + u'/' + ownFolders)
{ }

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
    // The time only has to parse; its value is not used, so an entry doesn't expire by age here.
    if (!cachedEnvironment || !cachedUserID || !cachedAt || !snapshotObject
        || !Iso8601::parse(*cachedAt, Iso8601::FractionalSeconds::excluded))
        return std::nullopt;
    // The envelope must name the environment and user asked for, so a file copied to another
    // user's path is not returned as theirs.
    if (*cachedEnvironment != environment || *cachedUserID != userID)
        return std::nullopt;
    auto snapshot = PersonalVocabularyWire::readSnapshot(*snapshotObject);
    // The validation's result is true when it finds a problem, so a true value means rejection
    // here and in `save`.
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
    // The environment's folder must exist before the file can be written into it, so a failure
    // here ends the save.
    if (!PrivateFolder::make(userFolder, ownFolders + u'/' + environment))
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
    return AtomicFile::replace(*path, data, privateFile);
}

void PersonalVocabularyCache::remove(const QString &environment, const QString &userID) const
{
    if (const auto path = filePath(environment, userID))
        QFile::remove(*path);
}

} // namespace Quillo
