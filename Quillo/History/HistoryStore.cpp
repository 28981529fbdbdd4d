#include "History/HistoryStore.h"

#include <QFile>

namespace Quillo {

void HistoryStore::updateSession(const std::optional<QuilloAccountSession> &session)
{
    m_currentSession = session;
}

bool HistoryStore::markSessionAttempted(const QUuid &sessionID)
{
    if (attemptedSessionIDs.contains(sessionID))
        return false;
    attemptedSessionIDs.insert(sessionID);
    return true;
}

HistorySaveResult HistoryStore::saveLocalRecord(
    const QString &, const std::optional<QString> &, const QUuid &, const TextProcessingMetadata &)
{
    return HistorySaveResult::ignored;
}

HistorySaveResult HistoryStore::saveCloudRecord(const CloudHistoryRecordDraft &record)
{
    if (record.archive)
        discardFile(record.archive->url);
    return HistorySaveResult::ignored;
}

void HistoryStore::discardFile(const QUrl &file)
{
    if (file.isLocalFile())
        QFile::remove(file.toLocalFile());
}

void HistoryStore::showErrorMessage(const QString &message)
{
    m_errorMessage = message;
}

} // namespace Quillo
