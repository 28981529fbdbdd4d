#pragma once

#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

namespace Quillo {

class DevelopmentBackend;

// The personal vocabularies of the development backend's users. The vocabulary routes
// (DevelopmentBackendVocabularyRoutes) keep them as the real service does; the backend's store
// reaches the same object to keep them across runs.
class DevelopmentVocabularies : public QObject
{
    Q_OBJECT

public:
    // Made by installVocabularyRoutes as a child of the backend.
    explicit DevelopmentVocabularies(DevelopmentBackend &backend);
    // The backend's vocabularies; nullptr before installVocabularyRoutes.
    static DevelopmentVocabularies *of(DevelopmentBackend &backend);

    // The user's vocabulary: empty, at revision 0, until its first change.
    PersonalVocabularySnapshot &vocabulary(const QString &userID) { return byUser[userID]; }
    void removeUser(const QString &userID) { byUser.remove(userID); }

    // Every vocabulary as JSON, and back; restoring skips entries that are not well-formed.
    nlohmann::json state() const;
    void restore(const nlohmann::json &state);

private:
    QHash<QString, PersonalVocabularySnapshot> byUser;
};

} // namespace Quillo
