#pragma once

#include "Backend/QuilloAccountSession.h"
#include "History/DictationHistoryStoring.h"
#include "History/HistorySessionUpdating.h"

#include <QSet>

#include <optional>

namespace Quillo {

// The dictation history of the signed-in account. It follows every account change and keeps the
// session last handed in. It keeps no entries: storage is off, so no recording is archived for
// it and every save is ignored.
class HistoryStore final
    : public HistorySessionUpdating
    , public DictationHistoryStoring
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override;
    const std::optional<QuilloAccountSession> &currentSession() const { return m_currentSession; }

    bool isStorageEnabled() const override { return false; }
    bool isCloudBacked() const override { return false; }
    bool keepsCloudRecords() const override { return false; }
    bool markSessionAttempted(const QUuid &sessionID) override;
    HistorySaveResult saveLocalRecord(const QString &text,
        const std::optional<QString> &sourceApplication, const QUuid &sessionID,
        const TextProcessingMetadata &metadata) override;
    HistorySaveResult saveCloudRecord(const CloudHistoryRecordDraft &record) override;
    void discardFile(const QUrl &file) override;
    void showErrorMessage(const QString &message) override;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

private:
    std::optional<QuilloAccountSession> m_currentSession;
    QSet<QUuid> attemptedSessionIDs;
    std::optional<QString> m_errorMessage;
};

} // namespace Quillo
