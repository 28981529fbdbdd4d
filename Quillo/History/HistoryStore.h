#pragma once

#include "History/HistorySessionUpdating.h"

namespace Quillo {

// The dictation history of the signed-in account. It follows every account change and keeps
// the session last handed in.
class HistoryStore final : public HistorySessionUpdating
{
public:
    void updateSession(const std::optional<QuilloAccountSession> &session) override;

    const std::optional<QuilloAccountSession> &currentSession() const { return m_currentSession; }

private:
    std::optional<QuilloAccountSession> m_currentSession;
};

} // namespace Quillo
