#pragma once

#include "History/DictationHistoryStoring.h"
#include "History/HistorySessionUpdating.h"

#include <QSet>

#include <vector>

namespace Quillo {

// A history store in memory: it keeps every session it was handed and every entry a dictation
// saves. By default it is a local history that keeps entries; a test makes it cloud-backed or
// turns storage off.
class FakeHistoryStore final
    : public HistorySessionUpdating
    , public DictationHistoryStoring
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override
    {
        sessions.push_back(session);
    }
    void removeAccountUploads() override { ++uploadRemovals; }
    // The session last handed in; none before the first update.
    std::optional<QuilloAccountSession> currentSession() const
    {
        return sessions.empty() ? std::nullopt : sessions.back();
    }

    bool isStorageEnabled() const override { return storageEnabled; }
    bool isCloudBacked() const override { return cloudBacked; }
    bool keepsCloudRecords() const override { return keepsCloud; }
    bool markSessionAttempted(const QUuid &sessionID) override
    {
        if (attemptedSessionIDs.contains(sessionID))
            return false;
        attemptedSessionIDs.insert(sessionID);
        return true;
    }
    HistorySaveResult saveLocalRecord(const QString &text,
        const std::optional<QString> &sourceApplication, const QUuid &sessionID,
        const TextProcessingMetadata &metadata) override
    {
        localRecords.push_back({sessionID, text, {}, sourceApplication, metadata, {}, false,
            std::nullopt, std::nullopt});
        return HistorySaveResult::persisted;
    }
    void saveCloudRecord(const CloudHistoryRecordDraft &record, SaveSettled settled) override
    {
        cloudRecords.push_back(record);
        if (!settled)
            return;
        if (settlesLater)
            unsettled.push_back(std::move(settled));
        else
            settled(cloudSaveResult);
    }
    void discardFile(const QUrl &file) override { discardedFiles.push_back(file); }
    void showErrorMessage(const QString &message) override { errorMessage = message; }

    std::vector<std::optional<QuilloAccountSession>> sessions;
    bool storageEnabled = true;
    bool cloudBacked = false;
    bool keepsCloud = true;
    // What a cloud save answers: failed as when the account was signed out meanwhile.
    HistorySaveResult cloudSaveResult = HistorySaveResult::persisted;
    // Whether a cloud save tells its result later, as the store does once the files are written:
    // the saves not told yet wait in `unsettled`.
    bool settlesLater = false;
    std::vector<DictationHistoryStoring::SaveSettled> unsettled;
    QSet<QUuid> attemptedSessionIDs;
    std::vector<CloudHistoryRecordDraft> localRecords;
    std::vector<CloudHistoryRecordDraft> cloudRecords;
    std::vector<QUrl> discardedFiles;
    std::optional<QString> errorMessage;
    int uploadRemovals = 0;
};

} // namespace Quillo
