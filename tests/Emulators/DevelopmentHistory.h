#pragma once

#include "History/CloudHistoryWireTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

namespace Quillo {

class DevelopmentBackend;

// The accounts' dictation histories of the development backend: records with their audio, the
// retention each account chose, file tokens, and retries that step a record through "queued"
// and "processing" to "completed", one step per listing. The history routes
// (DevelopmentBackendHistoryRoutes) translate HTTP to and from these; tests reach the same object
// to seed records or change how the backend answers.
class DevelopmentHistory : public QObject
{
    Q_OBJECT

public:
    struct StoredRecord
    {
        CloudHistoryRecord record;
        QByteArray audio;
        QString userID;
    };

    // Made by installHistoryRoutes as a child of the backend.
    explicit DevelopmentHistory(DevelopmentBackend &backend);
    // The backend's histories; nullptr before installHistoryRoutes.
    static DevelopmentHistory *of(DevelopmentBackend &backend);

    // Records per listing page.
    int pageSize = 20;
    // What a second upload of a client record id gets: 409, or with false the stored record.
    bool refuseRepeatedUploads = true;

    int retentionDays(const QString &userID) const { return retention.value(userID, 30); }
    void setRetentionDays(const QString &userID, int days) { retention.insert(userID, days); }
    // The user's records, newest first.
    QList<StoredRecord> records(const QString &userID) const;
    const StoredRecord *record(const QString &id) const;
    // Adds a record as an upload would; the id is made here when empty.
    CloudHistoryRecord store(const QString &userID, CloudHistoryRecord record, QByteArray audio);
    bool remove(const QString &userID, const QString &id);
    void removeAll(const QString &userID);
    // Forgets the user: their records with the audio, and their retention.
    void removeUser(const QString &userID);
    // A failed record with audio becomes "queued"; false for any other.
    bool retry(const QString &userID, const QString &id);
    // Moves every retried record one step on; called before each listing.
    void advanceRetries();
    QString issueFileToken();
    bool isFileToken(const QString &token) const { return fileTokens.contains(token); }

    // The retentions and the records with their audio as JSON, and back; file tokens are
    // short-lived and left out. Restoring skips entries that are not well-formed.
    nlohmann::json state() const;
    void restore(const nlohmann::json &state);

private:
    QHash<QString, int> retention;
    QList<StoredRecord> stored;
    QSet<QString> fileTokens;
};

} // namespace Quillo
