#pragma once

#include "Backend/QuilloAccountSession.h"

#include <functional>
#include <optional>

namespace Quillo {

// The personal vocabulary store as the account flows see it: it follows every account change.
class VocabularySessionUpdating
{
public:
    virtual ~VocabularySessionUpdating() = default;

    // Switches to the given account's vocabulary, or empties the store when signed out. Never
    // fails.
    virtual void updateSession(const std::optional<QuilloAccountSession> &session) = 0;
    // Called on the main thread when the backend refuses the account token to a vocabulary
    // request; empty removes it.
    virtual void setOnUnauthorized(std::function<void()> handler) = 0;
    // Deletes the cached vocabulary of the account held, after the server deleted the account.
    virtual void removeCachedSnapshot() = 0;
};

} // namespace Quillo
