#pragma once

#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QString>

#include <optional>

namespace Quillo {

// Keeps the last valid snapshot of each account on disk, so that the terms show, and reach
// dictations, before the server has answered. One file per environment and user:
// <root>/<environment>/<userID>.json, the folder 0700 and the file 0600, holding the envelope
// {"environment", "userID", "cachedAt", "snapshot"} with dates in UTC, whole seconds and "Z".
// Environment and user id name nothing unless each is one plain name (not empty, ".", ".." and
// without "/" or NUL). Synchronous; the files are a few tens of kilobytes at most.
class PersonalVocabularyCache final
{
public:
    // `root`: "$XDG_DATA_HOME/Quillo/PersonalVocabulary" when none. The folders from "Quillo"
    // (or the root given) down are ours, the ones above the user's.
    explicit PersonalVocabularyCache(std::optional<QString> root = std::nullopt);

    // The cached snapshot when the file reads, names this environment and user, and passes the
    // vocabulary's validation; otherwise none. Never reports.
    std::optional<PersonalVocabularySnapshot> load(
        const QString &environment, const QString &userID) const;
    // Replaces the file in one step. False, with the old file left, when the snapshot is not
    // valid, a folder cannot be made private, or the write or its commit fails.
    bool save(const PersonalVocabularySnapshot &snapshot, const QString &environment,
        const QString &userID) const;
    // Deletes the file; a missing or undeletable file is not reported.
    void remove(const QString &environment, const QString &userID) const;

private:
    // None unless both are plain names.
    std::optional<QString> filePath(const QString &environment, const QString &userID) const;

    const QString userFolder;
    const QString ownFolders;
    const QString root;
};

} // namespace Quillo
