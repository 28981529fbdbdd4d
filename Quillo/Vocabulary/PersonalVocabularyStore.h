#pragma once

#include "Vocabulary/DictationVocabulary.h"
#include "Vocabulary/VocabularySessionUpdating.h"

namespace Quillo {

// The personal vocabulary of the signed-in account. It follows every account change and keeps
// the session last handed in.
class PersonalVocabularyStore final
    : public VocabularySessionUpdating
    , public DictationVocabulary
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override;
    void setOnUnauthorized(std::function<void()> handler) override;
    // Holds no terms.
    QStringList contextTerms() const override { return {}; }

    const std::optional<QuilloAccountSession> &session() const { return m_session; }

private:
    std::optional<QuilloAccountSession> m_session;
    std::function<void()> onUnauthorized;
};

} // namespace Quillo
