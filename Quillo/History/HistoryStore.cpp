#include "History/HistoryStore.h"

namespace Quillo {

void HistoryStore::updateSession(const std::optional<QuilloAccountSession> &session)
{
    m_currentSession = session;
}

} // namespace Quillo
