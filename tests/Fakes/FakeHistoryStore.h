#pragma once

#include "History/HistorySessionUpdating.h"

#include <vector>

namespace Quillo {

// A history store that only follows the account: it keeps every session it was handed.
class FakeHistoryStore final : public HistorySessionUpdating
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override
    {
        sessions.push_back(session);
    }

    // The session it works for now; none before the first update.
    std::optional<QuilloAccountSession> currentSession() const
    {
        return sessions.empty() ? std::nullopt : sessions.back();
    }

    std::vector<std::optional<QuilloAccountSession>> sessions;
};

} // namespace Quillo
