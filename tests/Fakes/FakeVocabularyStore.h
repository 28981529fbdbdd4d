#pragma once

#include "Vocabulary/VocabularySessionUpdating.h"

#include <vector>

namespace Quillo {

// A vocabulary store that only follows the account: it keeps every session it was handed.
class FakeVocabularyStore final : public VocabularySessionUpdating
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override
    {
        sessions.push_back(session);
    }

    void setOnUnauthorized(std::function<void()> handler) override
    {
        onUnauthorized = std::move(handler);
    }

    // The session it works for now; none before the first update.
    std::optional<QuilloAccountSession> currentSession() const
    {
        return sessions.empty() ? std::nullopt : sessions.back();
    }

    std::vector<std::optional<QuilloAccountSession>> sessions;
    std::function<void()> onUnauthorized;
};

} // namespace Quillo
