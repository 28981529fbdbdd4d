#include "Vocabulary/PersonalVocabularyStore.h"

namespace Quillo {

void PersonalVocabularyStore::updateSession(const std::optional<QuilloAccountSession> &session)
{
    m_session = session;
}

void PersonalVocabularyStore::setOnUnauthorized(std::function<void()> handler)
{
    onUnauthorized = std::move(handler);
}

} // namespace Quillo
